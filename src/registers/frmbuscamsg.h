// The message picker: lists the standard messages of msgnf and appends the chosen one to the
// invoice window's message box. The invoice window is found among the open windows by its
// class or object name "frmsaida", and its box by the object name "txtmsg2" (a plain-text,
// rich-text or line edit).
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

namespace fiscal {
class GradeFiscal;
// The invoice message after a pick: a double-click gives the box trimmed, ";" and the message;
// Enter gives the box as it is, a blank and the message. The message is trimmed either way.
QString AnexaMensagem(const QString& caixa, const QString& mensagem, bool porEnter);
// The invoice window's message box, or nullptr when the invoice window is not open.
QWidget* CaixaMensagemNota();
}  // namespace fiscal

class frmbuscamsg : public Form {
    Q_OBJECT
public:
    explicit frmbuscamsg(QWidget* parent = nullptr);

    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void DBGrid1_DblClick();
    // Enter pressed in the grid.
    void DBGrid1_KeyDown(int tecla);

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void escolhe(bool porEnter);
    db::DatabasePtr db_;
};
