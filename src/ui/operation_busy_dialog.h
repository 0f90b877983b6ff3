#pragma once
// The busy dialog the program shows around a network or store operation: the
// abortable form's Cancel sets AbortRequested, which long loops test.
#include <memory>
#include <string_view>

class BusyDialog;
class MdiFrame;

std::unique_ptr<BusyDialog> makeOperationBusyDialog(MdiFrame* owner, std::string_view caption, bool abortable);
