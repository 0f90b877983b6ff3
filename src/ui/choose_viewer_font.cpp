/*
 * Lets the user pick the viewer font and colour and puts an accepted choice into the shared viewer
 * settings. ChooseViewerFont runs the dialog on the current values; after Ok, applyViewerFont
 * stores the result, re-makes the font and refreshes the pane. Until then the choice lives only in
 * the dialog, the font in the embedded chooser and the colour in m_colour.
 */
#include "ui/choose_viewer_font.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/focus_return.h"
#include "ui/article_viewer.h"
#include "ui/viewer_display.h"

ViewerFontDialog::ViewerFontDialog(QWidget* parent, const LogFont& logFont, uint32_t colour)
    : QDialog(parent)
    , m_initial(logFont)
    , m_colour(colour)
    , m_fonts(new QFontDialog(fontFromLogFont(logFont), this))
    , m_colourButton(new QPushButton(tr("&Colour..."), this))
{
    setWindowTitle(tr("Font"));
    // Without buttons and with plain widget flags the font dialog sits in the layout as a child; a
    // native one could not be embedded.
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fonts->setWindowFlags(Qt::Widget);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("Colour:"), this));
    colourRow->addWidget(m_colourButton);
    colourRow->addStretch();
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        FocusReturn focusBack;
        QColor chosen = QColorDialog::getColor(colourFromValue(m_colour), this, tr("Colour"));
        // A cancelled colour dialog returns an invalid colour, and the earlier one stays.
        if (chosen.isValid())
            setChosenColour(valueFromColour(chosen));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
    showColour();
}

LogFont ViewerFontDialog::chosenLogFont() const
{
    return logFontFromFont(m_fonts->currentFont(), m_initial);
}

void ViewerFontDialog::setChosenColour(uint32_t colour)
{
    m_colour = colour;
    showColour();
}

void ViewerFontDialog::showColour()
{
    // Keeps the label readable: navy (0, 0, 128) has lightness 64 and gets white text, grey (200,
    // 200, 200) gets black.
    QColor colour = colourFromValue(m_colour);
    m_colourButton->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                      .arg(colour.name(), colour.lightness() < 128 ? "white" : "black"));
}

void applyViewerFont(const LogFont& logFont, uint32_t colour, ArticleViewer* pane)
{
    // makeViewerFont takes no arguments, so the description must be stored before the call.
    ViewerLogFont() = logFont;
    ViewerColour() = colour;
    makeViewerFont();
    if (pane) {
        pane->UpdateMetrics(true);
        pane->Invalidate();
    }
}

bool ChooseViewerFont(ArticleViewer* pane)
{
    FocusReturn focusBack;
    ViewerFontDialog dialog(pane ? pane->window() : nullptr, ViewerLogFont(), ViewerColour());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    applyViewerFont(dialog.chosenLogFont(), dialog.chosenColour(), pane);
    return true;
}
