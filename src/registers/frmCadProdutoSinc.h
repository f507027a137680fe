// Hands a saved product (description and GTIN) to the maker's online quotation service,
// whose page address and two key values come from api_plendo.ini of the data folder; the
// service's answer page is shown under a status line.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <QStringList>

class QPushButton;
class QTextBrowser;

namespace cotacao {

struct Configuracao {
    bool lida = false;
    QString pagina, cdun, cdlc;  // fields 1 to 3 of the last line ("" when missing)
};
Configuracao LeConfiguracao(const QString& pastaDados);

// pagina + "wcdpro=&wdspro=" + description + "&wcbar=" + GTIN + "&wcdun=" + ... + "&wcdlc=" + ...
// with every value percent-encoded, so that "&", "#" or "?" in a description cannot cut the query.
QString Endereco(const Configuracao& c, const QString& descricao, const QString& gtin);

}  // namespace cotacao

class frmCadProdutoSinc : public Form {
    Q_OBJECT
public:
    explicit frmCadProdutoSinc(QWidget* parent = nullptr);

    QPushButton* cmdST;     // status line
    QTextBrowser* WB;       // the service's answer page
    QPushButton* Command2;  // Tentar Novamente
    QPushButton* Command1;  // Fechar

    // Runs the push; true when the service answered with success.
    bool Sincroniza();
    void Command1_Click();
    void Command2_Click();

    const cotacao::Configuracao& configuracao() const { return cfg_; }
    QString ultimoEndereco() const { return endereco_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void Status(const QString& texto);
    cotacao::Configuracao cfg_;
    QString endereco_;
};
