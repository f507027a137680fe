#include "registers/frmCadProdutoSinc.h"

#include "platform/net.h"
#include "platform/text.h"
#include "registers/frmcadproduto.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace cotacao {

Configuracao LeConfiguracao(const QString& pastaDados)
{
    Configuracao c;
    const auto linha = settings::LastLine(pastaDados, "api_plendo.ini");
    if (!linha)
        return c;
    const QStringList f = linha->split('|');
    c.lida = true;
    c.pagina = f.value(0);
    c.cdun = f.value(1);
    c.cdlc = f.value(2);
    return c;
}

QString Endereco(const Configuracao& c, const QString& descricao, const QString& gtin)
{
    auto cod = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    return c.pagina + "wcdpro=&wdspro=" + cod(descricao) + "&wcbar=" + cod(gtin) + "&wcdun=" +
           cod(c.cdun) + "&wcdlc=" + cod(c.cdlc);
}

}  // namespace cotacao

frmCadProdutoSinc::frmCadProdutoSinc(QWidget* parent) : Form(parent)
{
    setObjectName("frmCadProdutoSinc");
    setWindowTitle("Sincronização de Produto");
    setEscCloses(true);
    cmdST = new QPushButton(this);
    cmdST->setObjectName("cmdST");
    cmdST->setFocusPolicy(Qt::NoFocus);
    WB = new QTextBrowser(this);
    WB->setObjectName("WB");
    WB->setOpenLinks(false);
    Command2 = new QPushButton("Tentar Novamente", this);
    Command1 = new QPushButton("Fechar", this);
    for (QPushButton* b : {cmdST, Command1, Command2})
        b->setAutoDefault(false);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(Command2);
    b->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(cmdST);
    v->addWidget(WB, 1);
    v->addLayout(b);
    resize(720, 520);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmCadProdutoSinc::Status(const QString& texto)
{
    cmdST->setText(texto);
    cmdST->repaint();
}

void frmCadProdutoSinc::Form_Load()
{
    cfg_ = cotacao::LeConfiguracao(Var.PastaDados);
    Status("Aguarde... iniciando sincronização...");
}

void frmCadProdutoSinc::Form_Activate() { Sincroniza(); }

bool frmCadProdutoSinc::Sincroniza()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    Status("Aguarde... iniciando sincronização...");
    auto fim = [this](const QString& status, bool ok) {
        Status(status);
        Command1->setEnabled(true);
        Command2->setEnabled(true);
        QApplication::restoreOverrideCursor();
        return ok;
    };

    if (!cfg_.lida || cfg_.pagina.trimmed().isEmpty())
        return fim("Erro! api_plendo.ini ausente ou sem o endereço do serviço.", false);
    if (!rotinas::VerificarConexaoInternet())
        return fim("falha na conexão.... ", false);

    Status("Aguarde... sincronizando....");
    QString descricao, gtin;
    if (auto* p = Forms::find<frmcadproduto>()) {
        descricao = p->txtDsPro->text().trimmed();
        gtin = p->txtcdgtin->text();
    }
    endereco_ = cotacao::Endereco(cfg_, descricao, gtin);
    Var.EnderecoWeb = endereco_;
    const net::Response r = net::Get(endereco_, 30);
    WB->setHtml(QString::fromUtf8(r.body));
    if (!r.ok) {
        const QString motivo = r.status ? QString("HTTP %1").arg(r.status) : r.error;
        return fim("falha na sincronização.... " + motivo, false);
    }
    return fim("Concluído!", true);
}

void frmCadProdutoSinc::Command1_Click() { Unload(); }
void frmCadProdutoSinc::Command2_Click() { Sincroniza(); }
