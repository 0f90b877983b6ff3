/*
 * A word-wrapping QLabel that is also a Control, with a byte-string text interface hiding QLabel's
 * own.
 */
#pragma once
#include <QLabel>
#include <string>
#include <string_view>

#include "framework/control.h"

class StaticText : public QLabel, public Control {
    Q_OBJECT
public:
    StaticText(QWidget* parent, MessageTable* owner, int id, std::string_view text = {});
    void setText(std::string_view text);
    std::string text() const;
};
