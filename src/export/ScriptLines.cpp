#include "app/Window1.h"

// Placeholder until the export engine lands.
void Window1::ScriptMedia(const std::string&) {}
void Window1::ScriptShelves() {}
void Window1::ScriptLoans() {}
std::string Window1::GetHumanDate(const std::string&) {
  return {};
}
