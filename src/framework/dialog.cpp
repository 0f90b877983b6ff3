/*
 * Turns a dialog template into live controls found by id, runs the result modally or modelessly,
 * and fits it to the screen. Construction only creates the widgets; the first show calls
 * setupWindow, when a derived class's override can fill them. Clicks arrive through handlers
 * registered by id, and Ok ends the dialog only if canClose agrees.
 */
#include "framework/dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

#include "framework/button.h"
#include "framework/caption_room.h"
#include "framework/combo_box.h"
#include "framework/dialog_units.h"
#include "framework/edit.h"
#include "framework/focus_return.h"
#include "framework/list_box.h"
#include "framework/screen_area.h"
#include "framework/static_text.h"
#include "framework/text_codec.h"

Dialog::Dialog(QWidget* parent, std::string_view templateName)
    : QDialog(parent)
{
    // An unknown name builds nothing, and execute() then returns -1.
    if (const DialogTemplate* found = findDialogTemplate(templateName))
        build(*found);
}

Dialog::Dialog(QWidget* parent, const DialogTemplate& dialogTemplate)
    : QDialog(parent)
{
    build(dialogTemplate);
}

void Dialog::build(const DialogTemplate& dialogTemplate)
{
    m_valid = true;
    DialogUnits units(font());
    // The template's size is set before the caption, because setCaption only ever widens the
    // current width.
    setFixedSize(units.x(dialogTemplate.width), units.y(dialogTemplate.height));
    // Wide enough for its whole caption; a screen too narrow for that has
    // the dialog scroll (fitOnScreen).
    setCaption(dialogTemplate.caption);
    // Ok and Cancel are the dialog's own ends; other buttons are the owner's.
    onNotify(IDOK, Notify::Clicked, [this] {
        if (canClose())
            endDialog(IDOK);
    });
    // Cancel does not ask canClose.
    onNotify(IDCANCEL, Notify::Clicked, [this] { endDialog(IDCANCEL); });

    QWidget* previous = nullptr;
    for (const ControlTemplate& item : dialogTemplate.controls) {
        QWidget* widget = nullptr;
        switch (item.kind) {
        case ControlKind::Static: {
            auto* label = new StaticText(this, this, item.id, item.text);
            if (item.style & ControlStyle::Centered)
                label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            widget = label;
            break;
        }
        case ControlKind::Edit: {
            Edit::Kind kind = (item.style & ControlStyle::Password) ? Edit::Password
                : (item.style & ControlStyle::MultiLine)            ? Edit::MultiLine
                                                                    : Edit::OneLine;
            auto* edit = new Edit(this, this, item.id, kind, item.textLimit);
            edit->setReadOnly(item.style & ControlStyle::ReadOnly);
            widget = edit;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton:
            widget = new PushButton(this, this, item.id, item.text, item.kind == ControlKind::DefaultPushButton);
            break;
        case ControlKind::CheckBox:
            widget = new CheckBox(this, this, item.id, item.text);
            break;
        case ControlKind::ListBox:
            widget = new ListBox(this, this, item.id, item.style);
            break;
        case ControlKind::GroupBox:
            // A plain QGroupBox carries no Control part, so it never notifies the dialog.
            widget = new QGroupBox(displayText(item.text), this);
            break;
        case ControlKind::ComboBox:
            widget = new ComboBox(this, this, item.id);
            break;
        }
        widget->setGeometry(units.rect(item.x, item.y, item.width, item.height));
        widget->setObjectName(QStringLiteral("control%1").arg(item.id));
        // Id -1 marks a control nobody looks up; of two controls sharing another id, the later one
        // is found.
        if (item.id != -1)
            m_controls[item.id] = widget;
        // A label's mnemonic moves the focus to the control after it.
        if (auto* label = qobject_cast<QLabel*>(previous);
            label && (item.kind == ControlKind::Edit || item.kind == ControlKind::ComboBox))
            label->setBuddy(widget);
        // Only the control directly after a label in the template can become its buddy, so
        // template order matters.
        previous = widget;
    }
}

int Dialog::execute()
{
    if (!m_valid)
        return -1;
    FocusReturn focusBack;
    return exec();
}

void Dialog::create()
{
    setModal(false);
    show();
}

void Dialog::setCaption(std::string_view caption)
{
    // The width is measured on the displayed title: a caption 200 pixels wide needs 310 with the
    // title bar's 110, so a 250 pixel dialog grows to 310.
    setWindowTitle(displayText(caption));
    if (const int wanted = widthForCaption(windowTitle(), font()); width() < wanted)
        setFixedWidth(wanted);
}

QWidget* Dialog::control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// The typed lookups give null both for an unknown id and for a control of another kind.
Edit* Dialog::edit(int id) const
{
    return dynamic_cast<Edit*>(control(id));
}

ListBox* Dialog::listBox(int id) const
{
    return dynamic_cast<ListBox*>(control(id));
}

StaticText* Dialog::staticText(int id) const
{
    return dynamic_cast<StaticText*>(control(id));
}

CheckBox* Dialog::checkBox(int id) const
{
    return dynamic_cast<CheckBox*>(control(id));
}

ComboBox* Dialog::comboBox(int id) const
{
    return dynamic_cast<ComboBox*>(control(id));
}

void Dialog::endDialog(int result)
{
    done(result);
}

// Qt calls this for Escape and the close button. Passing it on as a Cancel click lets the IDCANCEL
// handler decide; endDialog uses done(), so it does not come back here.
void Dialog::reject()
{
    notify(IDCANCEL, Notify::Clicked);
}

void Dialog::showEvent(QShowEvent* event)
{
    if (!m_setUp) {
        // Set before the call, so neither a nested nor a later show fills the controls again.
        m_setUp = true;
        setupWindow();
    }
    QDialog::showEvent(event);
    fitOnScreen();
}

void Dialog::fitOnScreen()
{
    const QRect area = availableAreaFor(this);
    if (area.isEmpty())
        return;
    // The window frame takes its share of the screen, so only the remainder is room for the
    // contents.
    const QSize decorations = frameGeometry().size() - size();
    const QSize room = area.size() - decorations;
    if (!m_scrolled && (width() > room.width() || height() > room.height()))
        scrollContents(room);
    keepOnScreen(*this);
}

void Dialog::scrollContents(const QSize& room)
{
    // The controls keep their places on a page of the dialog's full size,
    // and the dialog shows as much of it as the screen has room for.
    m_scrolled = true;
    auto* page = new QWidget;
    page->setFixedSize(size());
    // Collected before the scroll area exists, which would otherwise be moved onto its own page.
    const QList<QWidget*> controls = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        if (control->isWindow())
            continue;
        // setParent hides a widget and moves it, so its state and place are read first and
        // restored afterwards. The widgets themselves survive, which keeps the pointers in
        // m_controls good.
        const bool hidden = control->isHidden();
        const QRect place = control->geometry();
        control->setParent(page);
        control->setGeometry(place);
        control->setVisible(!hidden);
    }
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    // The scroll bar of one direction takes room the other has to give.
    QSize shown = size().boundedTo(room);
    // With a 16 pixel bar, a 400 by 700 dialog in a room of 790 by 570 is first cut to 400 by 570,
    // then widened to 416 so the vertical bar covers no control.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    if (height() > room.height())
        shown.setWidth(std::min(width() + bar, room.width()));
    if (width() > room.width())
        shown.setHeight(std::min(height() + bar, room.height()));
    setFixedSize(shown);
    area->setGeometry(rect());
    area->show();
}
