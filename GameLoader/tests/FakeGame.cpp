// Plays the running game program "tolk.exe": it only waits until it is ended (or two minutes).
#include <windows.h>

int main()
{
    Sleep(120000);
    return 0;
}
