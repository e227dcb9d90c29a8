/*
 * Keeps the progress receiver, which is null until set, and the logging and parameter-fitting
 * helpers that the action classes share.
 */
#include "Action.h"

#include <utility>

#include "datamodel/UninstallLog.h"

GuiTransfer* CurrentGuiTransfer = nullptr;

void Action::logItem(int itemType, CStdString component, const CStdString& item) {
  if (logFlag_) GlobalUninstallLog().addItem(itemType, component, item);
}

std::vector<CStdString> FitParameters(std::vector<CStdString> parameters, size_t count) {
  parameters.resize(count);
  return parameters;
}
