#include "app/Window1.h"

// Placeholder until the export engine lands.
void Window1::DoExport() {}
void Window1::LoadMedia(const std::string&) {}
bool Window1::CheckDLConnected() { return false; }
void Window1::ShowProgress(std::int32_t, std::int32_t) {}
void Window1::ResetProgess() {}
