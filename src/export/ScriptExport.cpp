#include "app/Window1.h"

// Placeholder until the export engine lands.
void Window1::DoMakeScript() {}
void Window1::CreateDBScript() {}
