#pragma once
// The window toolkit of the loader and the uninstaller.

#include "WindowKit/UIBase.h"
#include "WindowKit/UIControl.h"
#include "WindowKit/UIControls.h"
#include "WindowKit/UIContainer.h"
#include "WindowKit/UIManager.h"
#include "WindowKit/UIWindow.h"
#include "WindowKit/UIShadow.h"
#include "WindowKit/UIActiveX.h"
#include "WindowKit/UIWebBrowser.h"
#include "WindowKit/DialogBuilder.h"
#include "WindowKit/WindowImplBase.h"
