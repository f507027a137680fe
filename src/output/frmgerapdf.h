// Batch DANFE PDFs: lists the authorised NF-e of a period, has the command-file monitor make
// the DANFE PDF of each selected invoice, files it beside the invoice's XML and hands the PDFs
// to the mail window of the workstation's channel. Opened by the hidden "Envia somente PDF"
// button of frmenviaemailporcliente.
#pragma once

#include "platform/forms.h"

#include <QStringList>

class QDateEdit;
class QListWidget;
class QPushButton;

namespace email {
// Whether an answer line of the monitor names the DANFE PDF of the invoice `chave`: a line
// beginning "OK: Arquivo criado em:" whose PDF (the text from column 24, trimmed) is named
// after a key carrying the issuer's CNPJ, the series and the number of `chave`. The PDF's path
// goes to caminhoPdf. The folder in front of the name may have any length.
bool LinhaPdfDaNota(const QString& linha, const QString& chave, const QString& cnpjEmitente,
                    QString* caminhoPdf = nullptr);
}  // namespace email

class frmgerapdf : public Form {
    Q_OBJECT
public:
    explicit frmgerapdf(QWidget* parent = nullptr);

    QDateEdit* txtdti;      // first day of the period
    QDateEdit* txtdtf;      // last day
    QPushButton* Command1;  // "Listar NFs"
    QPushButton* Command2;  // "Criar PDF"
    QPushButton* Command3;  // "Enviar"
    QListWidget* List1;

    // The attachment list handed to the SMTP window: the PDFs of the last "Criar PDF".
    QStringList Anexos;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    void criaPdfs();
};
