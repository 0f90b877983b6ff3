#pragma once
// The Font command: the font dialog with colour, underline and strike-out,
// starting from the viewer font and colour.
#include <QDialog>
#include <cstdint>

#include "settings/viewer_font.h"

class ArticleViewer;
class QFontDialog;
class QPushButton;

class ViewerFontDialog : public QDialog {
    Q_OBJECT
public:
    ViewerFontDialog(QWidget* parent, const LogFont& logFont, uint32_t colour);

    LogFont chosenLogFont() const;
    uint32_t chosenColour() const { return m_colour; }
    void setChosenColour(uint32_t colour);
    QFontDialog* fontChooser() const { return m_fonts; }

private:
    void showColour();

    LogFont m_initial;
    uint32_t m_colour;
    QFontDialog* m_fonts; // child, owned by Qt
    QPushButton* m_colourButton; // child, owned by Qt
};

// Runs the dialog over `pane`. Cancelled: nothing changes and false is
// returned. Otherwise the viewer font is re-made from the new description,
// the colour taken, and the pane measured and repainted; the caller updates
// the other article pane the same way. The values reach NEWS.PRM at the next
// settings save.
bool ChooseViewerFont(ArticleViewer* pane);

// The change after an accepted dialog.
void applyViewerFont(const LogFont& logFont, uint32_t colour, ArticleViewer* pane);
