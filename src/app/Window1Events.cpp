#include "app/Window1.h"

// The window's own events; the application shell fills them in.
void Window1::Event_Open() {}
void Window1::Event_Close() {}
void Window1::Event_Activate() {}
void Window1::DoSavePrefs() {}
