/*
 * Turns a command text from the page into a PageCommand by comparing its name with the spellings
 * in PageCommandName, which serves both directions.
 */
#include "PageCommand.h"

#include "JsonText.h"

namespace {
// ReadPageCommand tries only these, so a new command needs an entry here besides its case below.
const PageCommand kCommands[] = {PageCommand::Minimize, PageCommand::Close, PageCommand::OpenGame,
                                 PageCommand::Drag};
}

const char* PageCommandName(PageCommand command)
{
    switch (command) {
    case PageCommand::Minimize: return "min_wnd";
    case PageCommand::Close: return "close_wnd";
    case PageCommand::OpenGame: return "open_game";
    case PageCommand::Drag: return "wnd_mousemove";
    case PageCommand::None: break;
    }
    return "";
}

PageCommand ReadPageCommand(const std::string& text)
{
    std::string name;
    ReadJsonText(text, [&name](const Json::Value& root) {
        if (auto value = StringMember(root, "funcation_name"))
            name = *value;
    });
    for (PageCommand command : kCommands) {
        if (name == PageCommandName(command))
            return command;
    }
    return PageCommand::None;
}
