// When and to whom the XML of one NF-e was mailed: the envio_email rows of the key in Text1.
// The issued-NF-e manager writes List1 (four identification lines) and Text1, then shows it.
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QListWidget;
class QTableWidget;

class frmhistemail : public Form {
    Q_OBJECT
public:
    explicit frmhistemail(QWidget* parent = nullptr);

    QListWidget* List1;
    QLineEdit* Text1;       // hidden: the access key
    QTableWidget* DBGrid1;  // "Dia", "Horario", "email"

    // Re-reads the log; runs on every activation of the window. Throws db::DbError.
    void Consulta();

protected:
    bool event(QEvent* e) override;

private:
    bool falhou_ = false;  // the last reading failed and its message was shown
};
