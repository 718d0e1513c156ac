#include "app/Window1.h"

// Placeholder until the export engine lands.
void Window1::LoadShelves() {}
void Window1::LoadLoans() {}
