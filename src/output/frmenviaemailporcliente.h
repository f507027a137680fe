// Mails a customer the XML and DANFE PDF of some of its authorised NF-e: pick the customer,
// select invoices, "ENVIAR NFs SELECIONADAS". Missing PDFs are made by the command-file
// monitor; the files go to the configured mail channel.
#pragma once

#include "platform/forms.h"

#include <QStringList>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace email {
// One line of the invoice list: date (11), number (7), series (6), key (60).
QString LinhaNota(const QString& data, const QString& nfnr, const QString& serie, const QString& chave);
// The digits of a masked CPF (14 characters) or CNPJ (18).
QString DigitosCpfCnpj(const QString& cpf);
// The first characters of the main window's title (company name, phone, tax regime).
QString TituloPrincipal();
}  // namespace email

class frmenviaemailporcliente : public Form {
    Q_OBJECT
public:
    explicit frmenviaemailporcliente(QWidget* parent = nullptr);

    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QPushButton* Command1;  // "F2 = Busca Cliente"
    QLabel* Label2;
    QListWidget* List1;
    QPushButton* Command3;  // "ENVIAR NFs SELECIONADAS"
    QFrame* frmsg;          // "Aguarde... Coletando Informações"
    QPushButton* Command4;  // hidden: the send step
    QPushButton* Command2;  // hidden: "Envia somente PDF"

    // Files collected by the last "ENVIAR" (XML then PDF of each invoice).
    QStringList Anexos;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void txtCdCli_Change();
    void EnviaPeloMonitor();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
};
