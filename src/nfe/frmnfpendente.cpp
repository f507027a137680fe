#include "nfe/frmnfpendente.h"

#include "nfe/inutilizacao.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "invoice/item_nota.h"
#include "nfe/consulta_situacao.h"
#include "nfe/danfe.h"
#include "nfe/estado_nfe.h"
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
            cnpj_ = text::DocumentoSemMascara(empresa["cpf"].toString());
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
        int gravados = nfe::RegistraDesfechosArquivados(db_, &ilegiveis);
        // A cancellation registered after its wait is recorded with them: the invoice leaves
        // the authorised, its stock comes back.
        gravados += nfe::cancelamento::RegistraCancelamentosArquivados(*db_, saida::CadastroProdutos::Atual(), clk::Date());
        // So is a voiding the authority answered after its window stopped waiting.
        gravados += nfe::inut::RegistraInutilizacoesArquivadas(*db_, clk::Date());
        if (gravados > 0)
            nfe::AvisaLiberacoesPendentes(db_);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível gravar o resultado de uma NF-e pendente: ") + e.message(),
                    dlg::vbCritical, kAtencao);
    }
    // An invoice put back to what the authority answered after its wait was ended is told.
    nfe::AvisaDesfechosTardios(db_);
    // A filed file that says no outcome of its invoice is named here, where the clerk looks
    // for that invoice; the invoice stays listed.
    if (!ilegiveis.isEmpty())
        dlg::MsgBox(nfe::AvisoArquivosIlegiveis(ilegiveis), dlg::vbExclamation, kAtencao);
    // Every invoice handed to the monitor and not settled, whatever processada the invoice
    // window left in it.
    Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from nf_dados where ") +
                               nfe::CondicaoNotaPendente(*db_) + QStringLiteral(" order by serie,nfnr"));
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
    // What the monitor filed for the row, under any key its number was written under, as its
    // protocol says: the answer itself is the proof, whatever the row recorded so far.
    std::optional<nfe::estado::ArquivoDesfecho> achado;
    try {
        achado = nfe::estado::ProcuraDesfecho(db_, campo(QStringLiteral("serie")), campo(QStringLiteral("nfnr")));
    } catch (const db::DbError&) {
        achado.reset();  // a row that cannot be read has no answer
    }
    const bool autorizado = achado && achado->protocolo.autorizada();
    XmlSelecionado = autorizado ? achado->caminho : QString();
    Command1->setEnabled(autorizado);
    Command2->setEnabled(autorizado);
    txtchave->setText(XmlSelecionado);
    ChaveSelecionada = campo(QStringLiteral("Chave")).trimmed();
    if (achado && achado->protocolo.denegada()) {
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
    std::optional<acbr::Pedido> pedido;
    if (!comando || !(pedido = danfe::EnviaComando(*comando, &erro))) {
        dlg::MsgBox(comando ? erro : QStringLiteral("Erro! O caminho do XML não pode ser passado ao monitor: ") + XmlSelecionado,
                    dlg::vbExclamation, kAtencao);
        return;
    }
    // The monitor prints and nobody waits for it, but its answer is this exchange's: read
    // here (until the minute turns), never left to be taken as the next command's.
    if (pedido->AguardaRespostaAteVirarMinuto([] { return false; }))
        pedido->LeResposta();
}

bool frmnfpendente::achaControle(db::Recordset& rs)
{
    rs = db_->OpenRecordset(QStringLiteral("select * from nf_controle order by serie,nfnr"));
    rs.FindFirst(QStringLiteral("serie = ? and nfnr like ?"),
                 {campo(QStringLiteral("serie")), vb::Format(campo(QStringLiteral("nfnr")), QStringLiteral("###############"))});
    return !rs.NoMatch();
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
        const auto r = nfe::estado::RegistraProtocolo(db_, campo(QStringLiteral("serie")), campo(QStringLiteral("nfnr")),
                                                      XmlSelecionado);
        if (!r.gravado && !r.recusa.isEmpty())
            dlg::MsgBox(QStringLiteral("Erro! O XML autorizado não foi gravado: ") + r.recusa, dlg::vbCritical, kAtencao);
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
    // The message waits for the clerk: it is shown after the recording, which would otherwise
    // keep every other workstation from writing dados.mdb meanwhile.
    QString erro;
    try {
        const QString serie = campo(QStringLiteral("serie")), nfnr = campo(QStringLiteral("nfnr"));
        const auto achado = nfe::estado::ProcuraDesfecho(db_, serie, nfnr);
        db::Recordset controle;
        if (!achado || !achado->protocolo.denegada()) {
            erro = QStringLiteral("Erro! NF não está denegada!");
        } else if (!achaControle(controle)) {
            erro = QStringLiteral("Erro!");
        } else {
            controle.Close();
            // The owner gives the stock back, once: a row of a list loaded before the denial was
            // recorded elsewhere finds it recorded and writes nothing.
            const auto r = nfe::estado::RegistraProtocolo(db_, serie, nfnr, achado->caminho);
            if (!r.gravado && !r.recusa.isEmpty())
                erro = QStringLiteral("Erro! A denegação não foi gravada: ") + r.recusa;
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, kAtencao);
        return;
    }
    if (!erro.isEmpty()) {
        dlg::MsgBox(erro, dlg::vbCritical, kAtencao);
        return;
    }
    nfe::AvisaLiberacoesPendentes(db_);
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
