// The message window: the caller writes the heading into Label1 and the message into Label2
// (CR LF line breaks allowed) and shows it modally; "OK" or Esc closes it.
#pragma once

#include "platform/forms.h"

class QLabel;
class QPushButton;

class frmmsg : public Form {
    Q_OBJECT
public:
    explicit frmmsg(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* cmdOk;

    void cmdOk_Click();

    void setVisible(bool visible) override;
};
