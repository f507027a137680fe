#include "nfe/frmnfpendente.h"

#include "nfe/cancelamento.h"
#include "invoice/item_nota.h"
#include "nfe/consulta_situacao.h"
#include "nfe/danfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nfe::pendentes {

QString ArquivoConfigUniNfe(const QString& cnpj)
{
    if (cnpj.size() != 14 || !std::all_of(cnpj.begin(), cnpj.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return {};
    return fs::Resolve(Var.PastaPrograma + "unimake/UniNfe/" + cnpj + "/UniNfeConfig.XML");
}

std::optional<QString> PastaXmlErro(const QString& arquivoConfig)
{
    const auto linhas = text::ReadAllLines(arquivoConfig);
    if (!linhas)
        return std::nullopt;
    for (const QString& bruta : *linhas) {
        const QString linha = vb::Trim(bruta);
        if (vb::Left(linha, 14) != QLatin1String("<PastaXmlErro>"))
            continue;
        const QString resto = vb::Mid(linha, 15, 1000);
        return resto.section(u'<', 0, 0);
    }
    return std::nullopt;
}

}  // namespace nfe::pendentes

namespace {

using dlg::kAtencao;

}  // namespace

frmnfpendente::frmnfpendente(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmnfpendente"));
    setWindowTitle(QStringLiteral("Nota Fiscal Eletrônica - Pendencias"));
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->defineColunas({{"serie", "Serie", {}, 6},
                            {"nfnr", "No NF", {}, 8},
                            {"dte", "Emissão", {}, 10},
                            {"cdcli", "Código", {}, 7},
                            {"nmcli", "Cliente", {}, 22},
                            {"vrnf", "Vr Nf", "Currency", 10},
                            {"tpems", "Tp Ems", {}, 5},
                            {"st", "Status", {}, 5},
                            {"processada", "Processada", {}, 7},
                            {"Chave", "Chave de Acesso", {}, 20}});
    txtchave = new QLineEdit(this);
    txtchave->setReadOnly(true);
    Command1 = new QPushButton(QStringLiteral("IMPRIMIR"), this);
    Command2 = new QPushButton(QStringLiteral("CONFIRMAR PROCESSAMENTO"), this);
    Command3 = new QPushButton(QStringLiteral("Processar NFe Denegada"), this);
    Command4 = new QPushButton(QStringLiteral("EXECUTAR COMANDO"), this);
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);

    auto* xml = new QHBoxLayout;
    xml->addWidget(new QLabel(QStringLiteral("XML Autorizado"), this));
    xml->addWidget(txtchave, 1);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {Command1, Command2, Command3, Command4})
        botoes->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DBGrid1, 1);
    raiz->addLayout(xml);
    raiz->addLayout(botoes);
    resize(980, 520);

    setEscCloses(true);
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int, int) { VerificaSelecao(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

frmnfpendente::~frmnfpendente() = default;

void frmnfpendente::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        CarregaLista();
        auto empresa = db_->OpenRecordset(QStringLiteral("select * from empresa"));
        if (!empresa.Eof())
            cnpj_ = empresa["cpf"].toString();
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        requestUnloadAfterLoad();
    }
}

void frmnfpendente::CarregaLista()
{
    // An answer the monitor filed after its follow-up gave up is recorded first: such an
    // invoice is no longer pending.
    QStringList ilegiveis;
    try {
        nfe::RegistraDesfechosArquivados(db_, &ilegiveis);
        // A cancellation registered after its wait is recorded with them: the invoice leaves
        // the authorised, its stock comes back.
        nfe::cancelamento::RegistraCancelamentosArquivados(*db_, saida::CadastroProdutos::Atual(), clk::Date());
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar o resultado de uma NF-e pendente: ") + e.message(),
                    dlg::vbCritical, kAtencao);
    }
    // A filed file that says no outcome of its invoice is named here, where the clerk looks
    // for that invoice; the invoice stays listed.
    if (!ilegiveis.isEmpty())
        dlg::MsgBox(nfe::AvisoArquivosIlegiveis(ilegiveis), dlg::vbExclamation, kAtencao);
    // Every invoice handed to the monitor and not settled, whatever processada the invoice
    // window left in it.
    Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from nf_dados where ") +
                               nfe::CondicaoNotaPendente() + QStringLiteral(" order by serie,nfnr"));
    DBGrid1->Preenche(Data1);
    if (DBGrid1->rowCount() > 0 && DBGrid1->currentRow() < 0)
        DBGrid1->setCurrentCell(0, 0);
}

int frmnfpendente::linhaAtual() const { return DBGrid1->linhaAtual(); }

QString frmnfpendente::campo(const QString& nome) const
{
    const int l = linhaAtual();
    if (l < 0 || !db_)
        return {};
    try {
        auto rs = db_->OpenRecordset(QStringLiteral("select * from nf_dados where rowid = ?"), {DBGrid1->chave(l)});
        return rs.Eof() ? QString() : rs[nome].toString();
    } catch (const db::DbError&) {
        return {};  // a value that cannot be read counts as missing
    }
}

QString frmnfpendente::arquivoDenegado() const
{
    return nfe::ChaveValida(ChaveSelecionada) ? nfe::ArquivoDenegado(Var.AnoMesNota, ChaveSelecionada) : QString();
}

void frmnfpendente::VerificaSelecao()
{
    ChaveSelecionada.clear();
    if (linhaAtual() < 0) {
        XmlSelecionado.clear();
        txtchave->clear();
        for (QPushButton* b : {Command1, Command2, Command3})
            b->setEnabled(false);
        return;
    }
    const QString dte = campo(QStringLiteral("dte"));
    Var.AnoMesNota = vb::IsDate(dte) ? nfe::cancelamento::AnoMes(vb::CDate(dte)) : QString();
    // The archive's name as recorded; a name that would lead out of the month folder is none.
    const QString idnf = campo(QStringLiteral("idnf")).trimmed();
    const bool nomeSimples = !idnf.isEmpty() && !idnf.contains(u'/') && !idnf.contains(u'\\') && idnf != ".." &&
                             !Var.AnoMesNota.isEmpty();
    XmlSelecionado = nomeSimples ? fs::Resolve(Var.PastaAutorizados + Var.AnoMesNota + "/" + idnf) : QString();
    const bool autorizado = !XmlSelecionado.isEmpty() && fs::FileExists(XmlSelecionado);
    Command1->setEnabled(autorizado);
    Command2->setEnabled(autorizado);
    txtchave->setText(autorizado ? XmlSelecionado : QString());
    ChaveSelecionada = campo(QStringLiteral("Chave")).trimmed();
    const QString den = arquivoDenegado();
    if (!den.isEmpty() && fs::FileExists(den)) {
        dlg::MsgBox(QStringLiteral("Atenção! NF esta denegada!"), dlg::vbExclamation, kAtencao);
        Command2->setEnabled(false);
        Command3->setEnabled(true);
    } else {
        Command3->setEnabled(false);
    }
}

void frmnfpendente::Command1_Click()
{
    if (linhaAtual() < 0 || XmlSelecionado.isEmpty())
        return;
    if (Var.ImpressorDanfe == QLatin1String("0")) {
        danfe::IniciaUniDanfe(danfe::ArgsXml(XmlSelecionado));
        return;
    }
    if (!acbr::Instalado()) {
        dlg::MsgBox(QStringLiteral("Erro! Componente Gerador do PDF não instalado! Contate o suporte!"),
                    dlg::vbExclamation, kAtencao);
        return;
    }
    QString erro;
    const auto comando = danfe::ComandoDanfeImpressao(XmlSelecionado);
    if (!comando || !danfe::EnviaComando(*comando, &erro))
        dlg::MsgBox(comando ? erro : QStringLiteral("Erro! O caminho do XML não pode ser passado ao monitor: ") + XmlSelecionado,
                    dlg::vbExclamation, kAtencao);
}

bool frmnfpendente::achaControle(db::Recordset& rs)
{
    rs = db_->OpenRecordset(QStringLiteral("select * from nf_controle order by serie,nfnr"));
    rs.FindFirst(QStringLiteral("serie = ? and nfnr like ?"),
                 {campo(QStringLiteral("serie")), vb::Format(campo(QStringLiteral("nfnr")), QStringLiteral("###############"))});
    return !rs.NoMatch();
}

// The pending row's own marks: processed (or denied), its status and the clerk's check.
static void PendenteMarcaNota(db::Database& banco, const QVariant& linha, const char* processada, const char* st,
                              const char* ok)
{
    auto nota = banco.OpenRecordset(QStringLiteral("select * from nf_dados where rowid = ?"), {linha});
    if (nota.Eof())
        return;
    nota.Edit();
    nota["processada"] = processada;
    nota["st"] = st;
    nota["ok"] = ok;
    nota.Update();
}

void frmnfpendente::Command2_Click()
{
    if (linhaAtual() < 0)
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma a retirada da pasta de pendencia?"),
                    dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    // The authorised XML is the proof: it must still be there, and be this row's.
    if (ChaveSelecionada != campo(QStringLiteral("Chave")).trimmed() || XmlSelecionado.isEmpty() ||
        !fs::FileExists(XmlSelecionado)) {
        dlg::MsgBox(QStringLiteral("Erro! XML autorizado da NF não encontrado!"), dlg::vbCritical, kAtencao);
        VerificaSelecao();
        return;
    }
    try {
        db::Transaction t(db_);
        db::Recordset controle;
        if (achaControle(controle)) {
            controle.Edit();
            controle["cdcli"] = campo(QStringLiteral("cdcli"));
            controle["nmcli"] = campo(QStringLiteral("nmcli"));
            controle["ok"] = "S";
            controle.Update();
        }
        PendenteMarcaNota(*db_, DBGrid1->chave(linhaAtual()), "S", "100", "S");
        t.Commit();
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    CarregaLista();
    VerificaSelecao();
}

void frmnfpendente::Command3_Click()
{
    if (linhaAtual() < 0)
        return;
    if (dlg::MsgBox(QStringLiteral("Confirma?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    QStringLiteral("ATENÇÃO")) != dlg::vbYes)
        return;
    const QString den = arquivoDenegado();
    if (den.isEmpty() || !fs::FileExists(den)) {
        dlg::MsgBox(QStringLiteral("Erro! NF não está denegada!"), dlg::vbCritical, kAtencao);
        return;
    }
    // The message waits for the clerk: it is shown after the transaction, which would otherwise
    // keep every other workstation from writing dados.mdb meanwhile.
    bool semControle = false;
    try {
        // The denied invoice gives back the stock its items took (a listed invoice is open:
        // nothing gave it back before); the register is attached outside the transaction.
        const auto cadastro = saida::CadastroProdutos::Atual();
        const saida::ProdutosDaNota produtos(*db_, cadastro);
        const QString serie = campo(QStringLiteral("serie")), nfnr = campo(QStringLiteral("nfnr"));
        db::Transaction t(db_);
        db::Recordset controle;
        semControle = !achaControle(controle);
        if (!semControle) {
            controle.Edit();
            controle["cdcli"] = campo(QStringLiteral("cdcli"));
            controle["nmcli"] = "NF Denegada";
            controle["ok"] = "S";
            controle.Update();
            PendenteMarcaNota(*db_, DBGrid1->chave(linhaAtual()), "D", "0", "D");
            saida::DevolveEstoqueDaNota(*db_, cadastro, produtos, serie, nfnr);
            t.Commit();
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    if (semControle) {
        dlg::MsgBox(QStringLiteral("Erro!"), dlg::vbCritical, kAtencao);
        return;
    }
    CarregaLista();
    VerificaSelecao();
}

void frmnfpendente::Command4_Click()
{
    if (linhaAtual() < 0)
        return;
    if (dlg::MsgBox(QStringLiteral("CONFIRMA O COMANDO?"), dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                    kAtencao) != dlg::vbYes)
        return;
    const QString config = nfe::pendentes::ArquivoConfigUniNfe(cnpj_);
    if (config.isEmpty() || !fs::FileExists(config)) {
        dlg::MsgBox(QStringLiteral("Erro! Arquivo de configuração do UniNFe não encontrado: ") +
                        (config.isEmpty() ? QStringLiteral("CNPJ da empresa não cadastrado") : config),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    const QString chave = campo(QStringLiteral("Chave")).trimmed();
    const auto pasta = nfe::pendentes::PastaXmlErro(config);
    const QString origem = pasta && nfe::ChaveValida(chave)
                               ? fs::Resolve(fs::Folder(fs::FromWindowsPath(*pasta)) + chave + "-NFE.xml")
                               : QString();
    if (origem.isEmpty() || !fs::FileExists(origem)) {
        dlg::MsgBox(QStringLiteral("NÃO FOI POSSIVEL EXECUTAR O COMANDO. TRANSMITA A NFe NOVAMENTE NO MODO DE "
                                   "EMISSÃO 3."),
                    dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
        return;
    }
    const QString destino = fs::Resolve(nfe::ArquivoEmProcessamento(chave));
    const QString pastaDestino = destino.left(destino.lastIndexOf(u'/') + 1);
    if (!fs::CreateFolder(pastaDestino, true) || !fs::CopyFile(origem, destino, true)) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível copiar ") + origem, dlg::vbCritical, kAtencao);
        return;
    }
    nfe::AbreConsultaSituacao(chave);
    CarregaLista();
    VerificaSelecao();
}
