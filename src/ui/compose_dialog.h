#pragma once
// The base of the post and mail dialogs: a resizable modal dialog with
// one-line fields, the body editor in the viewer font that keeps
// every line below 80 characters, the status text and a close
// path that asks the dialog's may-close query.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dialog.h"
#include "framework/status_display.h"
#include "resources/control_ids.h"
#include "ui/dead_letter.h"

class QPlainTextEdit;
class QTimer;

class ComposeDialog : public Dialog, public StatusDisplay {
    Q_OBJECT
public:
    static constexpr int WorkBufferSize = 65520;

    ComposeDialog(QWidget* parent, std::string_view templateName);

    // The text into the field, which keeps its first 255 characters, then
    // its read-only state.
    void SetField(int id, std::string_view text, bool readOnly);
    // The field's whole text: all the field took is sent, none of it cut.
    std::string GetField(int id) const;

    QPlainTextEdit* bodyEditor() const { return m_body; }
    // The whole body, lines ended by CR LF (or LF); the caret goes to its
    // start and no line is broken, as for a text set by the program.
    void setBody(std::string_view text);
    // One entry per line of the body editor, each whole.
    std::vector<std::string> bodyLines() const;
    // The body lines into `path` (created or replaced), CR LF after each;
    // no more lines after the first write error. False when creating, a
    // write or closing failed (a full disk, a file size limit), with the
    // system's reason in `reason` when one is given.
    bool writeBodyFile(const std::string& path, std::string* reason = nullptr) const;
    // The status text, as the frame's status reports set it.
    std::string statusText() const;
    void showStatusText(std::string_view text) override;
    // The header fields a kept draft holds, by name, in the dialog's order.
    virtual std::vector<DraftField> draftFields() const { return {}; }

    // The close path: the may-close query first; only when it agrees does
    // the dialog end, with the Cancel result.
    void closeWindow();
    // The program ends with the dialog open: its kept draft stays for the
    // next start (ui/kept_drafts.h) when the dialog ends.
    void keepDraftAtEnd() { m_keepDraftAtEnd = true; }

    int16_t savedSelStart = 0;
    int16_t savedSelLength = 0;

protected:
    void setupWindow() override;
    // Escape and the window's close button take the close path.
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    // A dialog that ends takes its draft out of the kept drafts.
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bodyChanged(int position, int removed, int added);

    QPlainTextEdit* m_body = nullptr; // inside the body control, owned by Qt
    bool m_editingBody = false; // breaking lines or setting the whole text
    QTimer* m_draftTimer = nullptr; // owned by Qt
    bool m_keepDraftAtEnd = false;
};
