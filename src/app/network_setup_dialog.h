#pragma once
// The Network Setup dialog: the program's own address and mask (shown only),
// the name server, the time server and the domain, which Ok takes back where
// they are not locked.
#include <cstdint>
#include <string>

#include "framework/dialog.h"

class NetworkSetupDialog : public Dialog {
public:
    explicit NetworkSetupDialog(QWidget* parent);

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    static uint32_t serverAddress(const std::string& text);
};
