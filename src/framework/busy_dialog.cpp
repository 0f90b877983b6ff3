/*
 * Constructing the dialog shows it and disables the owner frame, and destroying it enables the
 * frame again, so its lifetime brackets the operation.
 */
#include "framework/busy_dialog.h"

#include "framework/mdi_frame.h"
#include "framework/static_text.h"

BusyDialog::BusyDialog(
    MdiFrame* owner, std::string_view templateName, std::string_view caption, std::function<void()> onCancel)
    : Dialog(owner, templateName)
    , m_owner(owner)
{
    setCaption(caption);
    onNotify(IDCANCEL, Notify::Clicked, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    // The caption and Cancel handler are set before the dialog appears.
    create();
    if (m_owner)
        m_owner->enableWindow(false);
}

BusyDialog::~BusyDialog()
{
    if (m_owner)
        m_owner->enableWindow(true);
}

void BusyDialog::setText(std::string_view text)
{
    if (StaticText* label = staticText(TextId))
        label->setText(text);
}
