#include "nfe/frmgeraxml.h"

#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"

#include "nfe/frmnfe.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/vb.h"
#include "shell/frmconfig.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

frmgeraxml::frmgeraxml(std::optional<nfe::NotaTela> tela, QWidget* parent)
    : Form(parent), telaDada_(std::move(tela))
{
    setObjectName(QStringLiteral("frmgeraxml"));
    setWindowTitle(QStringLiteral("Gerando XML"));
    auto* layout = new QVBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    QFont fonte(QStringLiteral("Courier New"));
    fonte.setStyleHint(QFont::Monospace);
    List1->setFont(fonte);
    List1->setMinimumSize(520, 240);
    layout->addWidget(List1);
    auto oculto = [this, layout](const char* nome, const QString& texto) {
        auto* c = new QLineEdit(texto, this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setVisible(false);
        layout->addWidget(c);
        return c;
    };
    txtlinha_1 = oculto("txtlinha_1", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    txtlinha_2 = oculto("txtlinha_2", QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"));
    txtlinha_3 = oculto("txtlinha_3", QStringLiteral("\""));
    setUpperCaseAll(true);
    setEscCloses(true);
}

frmgeraxml::~frmgeraxml() = default;

std::function<void(const nfe::EntregaMonitor&)>& frmgeraxml::AbreMonitor()
{
    static std::function<void(const nfe::EntregaMonitor&)> abre;
    return abre;
}

void frmgeraxml::Form_Load()
{
    tela_ = telaDada_ ? *telaDada_ : nfe::LeNotaTela();
    const QString espelho = fs::Folder(Var.PastaPrograma) + QStringLiteral("Espelho");
    if (!Var.PastaPrograma.isEmpty() && !fs::FolderExists(espelho))
        fs::CreateFolder(espelho, true);
    List1->clear();
    List1->addItem(QStringLiteral("Serie.:") + tela_.txtSerie);
    List1->addItem(QStringLiteral("No NF.:") + tela_.txtnfnr);
    List1->addItem(QStringLiteral("No Chave de Acesso.:") + tela_.txtchave);
    List1->addItem(QStringLiteral("Tipo de Emissão.:") + Var.ModoEmissao);
    List1->addItem(QStringLiteral("Inciando Processo....."));

    const QString chave = vb::Trim(tela_.txtchave);
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        auto cab = banco->OpenRecordset(QStringLiteral("select nfnr, serie from nf_dados where Chave = ?"), {chave});
        // Only a key of 44 digits may name the answer files deleted below.
        const bool chaveValida = nfe::ChaveValida(chave);
        if (!chaveValida || cab.Eof()) {
            List1->addItem(QStringLiteral("Erro no processamento...chave de acesso inexistente....."));
            return;
        }
        const QVariant itens = banco->Scalar(QStringLiteral("select count(*) from nf_corpo where nfnr = ? and serie = ?"),
                                             {cab["nfnr"].value(), cab["serie"].value()});
        if (itens.toInt() == 0) {
            List1->addItem(QStringLiteral("Erro no processamento...Nota Fiscal sem produtos e/ou serviços...."));
            return;
        }
        // What those answers say of the request out is recorded before they go.
        nfe::estado::SituacaoAtual(banco, cab["serie"].toString(), cab["nfnr"].toString());
    } catch (const db::DbError& e) {
        List1->addItem(QStringLiteral("Erro no processamento...") + e.message());
        return;
    }
    // What an earlier request of this key left in the return folder is read and charged to it
    // by the hand-over, and goes once this request is written (nfe::estado::RetiraRespostasLidas).
    XmlGerado = QStringLiteral("N");
}

void frmgeraxml::Form_Activate()
{
    if (XmlGerado != QLatin1String("N")) {
        // The load refused the invoice: nothing to write, nothing to hand over.
        Unload();
        return;
    }
    XmlGerado = QStringLiteral("S");
    QCoreApplication::processEvents();
    resultado_ = nfe::GeraXmlNfe(tela_, [this](const QString& linha) { List1->addItem(linha); });
    if (!resultado_.ok()) {
        // Refused (the message was shown) or cancelled: no request, so no hand-over.
        Unload();
        return;
    }
    if (resultado_.chave != vb::Trim(tela_.txtchave))
        nfe::AtualizaChaveTela(resultado_.chave);
    if (resultado_.espelho) {
        proc::StartOptions o;
        o.maximized = true;
        if (!proc::Start(frmconfig::ProgramaUniDanfe(), {QStringLiteral("a=") + Var.CaminhoArquivo}, o))
            dlg::MsgBox(QStringLiteral("Não foi possível iniciar o UniDANFE (") + frmconfig::ProgramaUniDanfe() +
                            QStringLiteral(")."),
                        dlg::vbExclamation, QStringLiteral("Atenção"));
        Unload();
        return;
    }
    if (Var.EmitirNfe == QLatin1String("N")) {
        Unload();
        return;
    }
    Entrega();
    Unload();
}

void frmgeraxml::Entrega()
{
    nfe::EntregaMonitor e;
    e.txtchave = resultado_.chave;
    e.txtNF = vb::Format(vb::Trim(tela_.txtnfnr), QStringLiteral("000000000000000"));
    e.txtSerie = tela_.txtSerie;
    Var.CaminhoArquivo = fs::Folder(Var.PastaRetorno) + resultado_.chave + QStringLiteral("-num-lot.xml");
    e.txtarqtxt = Var.CaminhoArquivo;
    e.txtarqerr = Var.CaminhoArquivoSaida;
    if (AbreMonitor())
        AbreMonitor()(e);
    else
        nfe::AbreMonitorEmissao(e);
}

namespace nfe {

bool GeraXmlNota()
{
    frmgeraxml w;
    dlg::ShowModal(&w);
    return w.Resultado().ok();
}

}  // namespace nfe
