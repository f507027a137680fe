#include "transport/frmMDF_Reimp.h"

#include "invoice/chave_acesso.h"
#include "invoice/controle_dados.h"
#include "nfe/danfe.h"
#include "nfe/monitor_pastas.h"
#include "output/janelas_saida.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/modaddzip.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"
#include "transport/mdfe_impressao.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mdfe {

namespace {

QString& ChaveDeixada()
{
    static QString chave;
    return chave;
}

}  // namespace

std::optional<QDate> MesDigitado(const QString& resposta)
{
    if (resposta != resposta.trimmed())
        return std::nullopt;
    return pacote::MesDoPacote(resposta);
}

std::optional<QString> ChaveDigitada(const QString& resposta)
{
    const QString c = resposta.trimmed();
    if (!saida::FormaChaveAcesso(c))
        return std::nullopt;
    return c;
}

void DeixaChave(const QString& chave) { ChaveDeixada() = chave; }

QString TomaChave() { return std::exchange(ChaveDeixada(), QString()); }

QString PastaEnvioXml() { return fs::Folder(fs::Join(Var.PastaPrograma, QStringLiteral("TempXmlMdfe"))); }

XmlDoMes ReuneXmlDoMes(const QDate& mes, const QList<pacote::Autorizado>& autorizados)
{
    XmlDoMes x;
    x.pasta = PastaMesAutorizados(mes);
    x.padrao = QStringLiteral("*-procMDFe.xml");
    QStringList nomes;
    if (fs::FolderExists(x.pasta)) {
        const QString pasta = fs::Resolve(x.pasta);
        nomes = fs::ListFiles(x.pasta, x.padrao);
        x.anexos.reserve(nomes.size());
        for (const QString& f : nomes) {
            fs::ProgressStep();  // a month's folder holds tens of thousands of manifests
            x.anexos << fs::Join(pasta, f);
        }
    }
    // Each manifest's registered events go with it, wherever the owner found them.
    QSet<QString> levados = pacote::NomesSemCaixa(nomes);
    for (const pacote::Autorizado& a : autorizados) {
        fs::ProgressStep();
        const QString nome = QFileInfo(a.arquivo).fileName();
        if (a.evento.isEmpty() || nome.isEmpty() || levados.contains(pacote::NomeSemCaixa(nome)))
            continue;
        levados.insert(pacote::NomeSemCaixa(nome));
        x.anexos << fs::Resolve(a.arquivo);
        nomes << nome;
    }
    // Every attachment leaves through the one exit, which checks it; one refused is named with
    // why, not again as one the monitor never filed. The mail reads its attachments when it sends:
    // it is given the click's own copies of what was checked, never the archives, which the
    // monitor may still write (a copy that is not what was checked goes into alterados).
    const QStringList origens = std::exchange(x.anexos, {});
    QString motivo;
    const QString pasta = fs::NewWorkFolder(PastaEnvioXml(), &motivo);
    if (pasta.isEmpty()) {
        x.erro = QStringLiteral("Não foi possível esvaziar a pasta ") + PastaEnvioXml() + QStringLiteral(": ") + motivo;
        return x;
    }
    nfe::ArquivadosCopiados r;
    nfe::CopiaArquivados(origens, pasta, {}, pacote::EmitenteDoTransporte(), r);
    if (!r.falhas.isEmpty()) {
        x.erro = QStringLiteral("Não foi possível copiar ") + r.falhas.first();
        return x;
    }
    x.anexos = r.copiados;
    x.recusados = r.recusados;
    x.alterados = r.alterados;
    x.fora = pacote::ForaDoPacote(autorizados, nomes);
    return x;
}

}  // namespace mdfe

namespace {

const QString kTodosHistoricoMdf = QStringLiteral("select *, rowid as rid from mdf order by dte desc");

QString CampoHistorico(const char* s) { return QString::fromLatin1(s); }

}  // namespace

frmMDF_Reimp::frmMDF_Reimp(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMDF_Reimp"));
    setWindowTitle(QStringLiteral("MDF-e"));
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"serie", "Serie", {}, 3},
                            {"mdfnr", "MDFe Nr", {}, 3},
                            {"dte", "Emissão", "dd/mm/yyyy", 8},
                            {"dtv", "Dt.Viagem", "dd/mm/yyyy", 9},
                            {"openc", "Encerrado?", {}, 9},
                            {"ciddesc", "Destino", {}, 3},
                            {"placa", "Placa", {}, 30},
                            {"Chave", "Chave", {}, 8},
                            {"-", "", {}, 27}});
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMaximumHeight(60);
    lblprogresso = modaddzip::CriaLinhaProgresso(this);
    lblprogresso->setVisible(false);
    const auto botao = [this](const QString& texto) { return new QPushButton(texto, this); };
    Command1 = botao(QStringLiteral("IMPRIMIR"));
    Command2 = botao(QStringLiteral("Sair"));
    Command3 = botao(QStringLiteral("ENVIAR XML DO MÊS"));
    Command4 = botao(QStringLiteral("CANCELAMENTO"));
    Command5 = botao(QStringLiteral("CONSULTAR SITUAÇÃO"));
    Command6 = botao(QStringLiteral("RECUPERAR XML"));
    Command7 = botao(QStringLiteral("FILTROS"));
    Command8 = botao(QStringLiteral("Encerramento MDFe"));
    Command9 = botao(QStringLiteral("Encerramento Externo"));
    auto* botoes = new QGridLayout;
    int i = 0;
    for (QPushButton* b : {Command1, Command3, Command4, Command5, Command6, Command7, Command8, Command9, Command2}) {
        botoes->addWidget(b, i / 5, i % 5);
        ++i;
    }
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DBGrid1, 1);
    raiz->addWidget(File1);
    raiz->addWidget(lblprogresso);
    raiz->addLayout(botoes);
    resize(980, 560);

    setEscCloses(true);
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { DBGrid1_RowColChange(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
}

frmMDF_Reimp::~frmMDF_Reimp() = default;

void frmMDF_Reimp::Form_Load() { defineFonte(kTodosHistoricoMdf); }

void frmMDF_Reimp::Form_Activate() { DBGrid1->AjustaLarguras(); }

void frmMDF_Reimp::defineFonte(const QString& sql, const QVariantList& params)
{
    sql_ = sql;
    params_ = params;
    Recarrega();
}

void frmMDF_Reimp::Recarrega()
{
    {
        const QSignalBlocker calado(DBGrid1);
        try {
            // A manifest authorised after its issue's wait was given up is listed authorised, and
            // cancelled or closed when the event was registered after its wait; an event refused
            // after its wait no longer waits.
            mdfe::RegistraRespostasArquivadas(*saida::BancoDados(), clk::Date());
            Data1 = saida::BancoDados()->OpenRecordset(sql_, params_);
            DBGrid1->Preenche(Data1);
        } catch (const db::DbError& e) {
            DBGrid1->setRowCount(0);
            fiscal::MostraErro(e);
        }
        if (DBGrid1->rowCount() > 0)
            DBGrid1->setCurrentCell(0, 0);
    }
    DBGrid1_RowColChange();
}

QString frmMDF_Reimp::campo(int linha, const QString& nome) const
{
    const QVariant v = DBGrid1->valor(linha, nome);
    return v.isNull() ? QString() : v.toString().trimmed();
}

void frmMDF_Reimp::DBGrid1_RowColChange()
{
    const int l = DBGrid1->linhaAtual();
    if (l < 0) {
        pastaMostrada_ = Var.PastaAutorizados;
        File1->setPattern(QStringLiteral("*.xml"));
    } else {
        // Whether a filed closing is recorded is the owner's to say, from the stored manifest.
        VerificaEncerramento(l);
        VerificaCancelamento(l);
        const QDate dte = vb::IsDate(campo(l, CampoHistorico("dte"))) ? vb::CDate(campo(l, CampoHistorico("dte"))) : QDate();
        if (!dte.isValid()) {
            pastaMostrada_ = Var.PastaAutorizados;
            File1->setPattern(QStringLiteral("*.xml"));
        } else {
            // A month folder not made yet lists nothing until the monitor makes it (a recovery
            // may): the list stays on it rather than on another row's folder.
            pastaMostrada_ = mdfe::PastaMesAutorizados(dte);
            File1->setPattern(mdfe::ArquivoAutorizado(campo(l, CampoHistorico("Chave"))));
        }
    }
    File1->setNomes([pasta = pastaMostrada_](const QString& padrao) { return nfe::NomesParaMostrar(pasta, padrao); });
    File1->Refresh();
    File1_PatternChange();
}

void frmMDF_Reimp::VerificaEncerramento(int linha)
{
    const QString chave = campo(linha, CampoHistorico("Chave"));
    const QString dte = campo(linha, CampoHistorico("dte"));
    if (chave.isEmpty() || !vb::IsDate(dte))
        return;
    // The same months the closing window's confirmation looks in: a closing sent after the
    // emission's month is filed under the month it was sent.
    if (!mdfe::ProcuraEncerramento(chave, vb::CDate(dte), QDate()))
        return;
    try {
        if (!mdfe::RegistraEncerramentoArquivado(*saida::BancoDados(), campo(linha, CampoHistorico("serie")),
                                                 campo(linha, CampoHistorico("mdfnr")), chave, vb::CDate(dte)))
            return;
        if (auto* item = DBGrid1->item(linha, DBGrid1->coluna(CampoHistorico("openc")))) {
            item->setText(QStringLiteral("S"));
            item->setData(Qt::UserRole, QStringLiteral("S"));
        }
    } catch (const db::DbError&) {
        // The flag is completed on the next visit.
    }
}

void frmMDF_Reimp::VerificaCancelamento(int linha)
{
    // A cancellation registered after its wait was given up is recorded as the cancellation
    // window records it.
    const QString chave = campo(linha, CampoHistorico("Chave"));
    const QString dte = campo(linha, CampoHistorico("dte"));
    if (!mdfe::ChaveEvento(chave) || !vb::IsDate(dte))
        return;
    try {
        mdfe::RegistraCancelamentoArquivado(*saida::BancoDados(), campo(linha, CampoHistorico("serie")),
                                            campo(linha, CampoHistorico("mdfnr")), chave, vb::CDate(dte));
    } catch (const db::DbError&) {
        // Recorded on the next visit.
    }
}

transporte::Permissao frmMDF_Reimp::permissaoDaLinha(int linha, mdfe::Acao acao) const
{
    return mdfe::PermiteManifesto(*saida::BancoDados(), campo(linha, CampoHistorico("serie")),
                                  campo(linha, CampoHistorico("mdfnr")), acao);
}

void frmMDF_Reimp::File1_PatternChange()
{
    const int l = DBGrid1->linhaAtual();
    // The copy is printed from the file the monitor filed; whether the manifest may be cancelled
    // or closed is the owner's to say alone: a monitor may answer and file no copy, and a
    // manifest authorised by its answer alone is closed and cancelled all the same.
    Command1->setEnabled(File1->ListCount() > 0 && l >= 0);
    Command4->setEnabled(l >= 0 &&
                         transporte::PermitidoEmSilencio([&] { return permissaoDaLinha(l, mdfe::Acao::Cancelar); }));
    Command8->setEnabled(l >= 0 &&
                         transporte::PermitidoEmSilencio([&] { return permissaoDaLinha(l, mdfe::Acao::Encerrar); }));
}

int frmMDF_Reimp::linhaEscolhida()
{
    const int l = DBGrid1->linhaAtual();
    if (l < 0)
        dlg::MsgBox(QStringLiteral("Nenhum MDF-e selecionado!"), dlg::vbExclamation, dlg::kAtencao);
    return l;
}

bool frmMDF_Reimp::posiciona(const QString& serie, const QString& numero)
{
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (campo(r, CampoHistorico("serie")) == serie && campo(r, CampoHistorico("mdfnr")) == numero) {
            DBGrid1->setCurrentCell(r, 0);
            DBGrid1_RowColChange();
            return true;
        }
    return false;
}

void frmMDF_Reimp::Command1_Click()
{
    File1->Refresh();
    if (File1->ListCount() == 0) {
        dlg::MsgBox(QStringLiteral("XML autorizado do MDF-e não encontrado!"), dlg::vbExclamation, dlg::kAtencao);
        File1_PatternChange();
        return;
    }
    Var.CaminhoArquivo = fs::Join(pastaMostrada_, File1->List(0));
    mdfe::ImprimeDamdfe(Var.CaminhoArquivo);
}

void frmMDF_Reimp::Command2_Click() { Unload(); }

void frmMDF_Reimp::Form_Unload(bool& cancel)
{
    cancel = enviandoXml_;
}

void frmMDF_Reimp::Command3_Click()
{
    // The gathering lets the window answer: a click that reaches it meanwhile starts nothing.
    if (enviandoXml_)
        return;
    enviandoXml_ = true;
    Command3->setEnabled(false);
    const auto fimDoEnvio = qScopeGuard([this] {
        enviandoXml_ = false;
        Command3->setEnabled(true);
    });
    const auto resposta = dlg::InputBoxEx(QStringLiteral("INFOME O MÊS E ANO CONFORME EXEMPLO ABAIXO:\r\n"
                                                         "EXEMPLO.....: JANEIRO DE 2016\r\nDIGITE ASSIM: 012016"),
                                          QStringLiteral("ENVIO DE XML"), clk::Date().toString(QStringLiteral("MMyyyy")));
    if (!resposta)
        return;
    // The answer names a folder: only a month in the asked form may.
    const auto mes = mdfe::MesDigitado(resposta->trimmed());
    if (!mes) {
        dlg::MsgBox(QStringLiteral("Mês inválido! Digite o mês e o ano assim: 012016"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // A month of manifests takes seconds to gather, and the e-mail window to list.
    auto reunindo = std::make_unique<modaddzip::Reunindo>(lblprogresso);
    const auto fim = [this] { lblprogresso->setVisible(false); };
    // A monitor may answer and file no copy: the owner says what the month holds authorised.
    QList<pacote::Autorizado> autorizados;
    try {
        autorizados = mdfe::AutorizadosDoMes(*saida::BancoDados(), *mes);
    } catch (const db::DbError& e) {
        fim();
        fiscal::MostraErro(e);
        return;
    }
    const mdfe::XmlDoMes xml = mdfe::ReuneXmlDoMes(*mes, autorizados);
    if (!xml.erro.isEmpty()) {
        fim();
        dlg::MsgBox(xml.erro, dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    saida::EntregaEmail e;
    e.pastaArquivos = xml.pasta;
    e.padraoArquivos = xml.padrao;
    e.anexos = xml.anexos;
    const QString fora = pacote::AvisoDoPacote(QStringLiteral("MDF-e"), resposta->trimmed(), xml.fora, xml.recusados,
                                               xml.alterados);
    if (e.anexos.isEmpty())
        fim();
    if (!pacote::AvisaAntesDeEnviar(fora, e.anexos.isEmpty(),
                                    QStringLiteral("Nenhum MDF-e autorizado em ") + resposta->trimmed() + QStringLiteral("!"),
                                    dlg::vbExclamation)) {
        fim();
        return;
    }
    // The e-mail window lists the month's files as it loads, before it shows: the line goes on.
    reunindo->AteAbrirJanela();
    saida::AbreEmailCom(QStringLiteral("frmenviaemail"), e);
    reunindo.reset();
    fim();
}

void frmMDF_Reimp::Command4_Click()
{
    const int l = linhaEscolhida();
    if (l < 0 || !transporte::Permitido([&] { return permissaoDaLinha(l, mdfe::Acao::Cancelar); }))
        return;
    Var.SerieDocumento = campo(l, CampoHistorico("serie"));
    Var.NumeroDocumento = campo(l, CampoHistorico("mdfnr"));
    janelas::Abre(QStringLiteral("frmMDF_Cancela"));
    Recarrega();
}

void frmMDF_Reimp::Command5_Click()
{
    const int l = linhaEscolhida();
    if (l < 0)
        return;
    const QString serie = campo(l, CampoHistorico("serie"));
    const QString numero = campo(l, CampoHistorico("mdfnr"));
    mdfe::DeixaChave(campo(l, CampoHistorico("Chave")));
    janelas::Abre(QStringLiteral("frmMDF_Consulta"));
    mdfe::TomaChave();  // not left for another window when this one is not there
    // The rows and their buttons as the status query recorded them (a wait ended, an event).
    Recarrega();
    posiciona(serie, numero);
}

void frmMDF_Reimp::Command6_Click()
{
    const int l = linhaEscolhida();
    if (l < 0)
        return;
    // A cancelled manifest has nothing left to recover.
    if (!transporte::Permitido([&] { return permissaoDaLinha(l, mdfe::Acao::Reenviar); }))
        return;
    Var.SerieDocumento = campo(l, CampoHistorico("serie"));
    Var.NumeroDocumento = campo(l, CampoHistorico("mdfnr"));
    Var.ModoGeracaoXml = QStringLiteral("R");
    Var.ProcessoConcluido = QStringLiteral("N");
    Var.EmissaoSolicitada = QStringLiteral("S");
    janelas::Abre(QStringLiteral("frmMDF_XML"));
    Command5_Click();
    File1->Refresh();
    File1_PatternChange();
    if (File1->ListCount() == 0)
        return;
    try {
        mdfe::RegistraManifestosAutorizados(*saida::BancoDados(), Var.SerieDocumento, Var.NumeroDocumento);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    const QString serie = Var.SerieDocumento, numero = Var.NumeroDocumento;
    Recarrega();
    posiciona(serie, numero);
}

void frmMDF_Reimp::Command7_Click()
{
    const auto opcao = dlg::InputBoxEx(QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - PELO NUMERO MDFe\r\n"
                                                      "1 - PELA DATA EMISSÃO\r\n2 - PELA PLACA\r\n"
                                                      "3 - MDFe PENDENTE DE ENCERRAMENTO"),
                                       QStringLiteral("FILTRO DE BUSCA"), QStringLiteral("0"));
    if (!opcao) {
        defineFonte(kTodosHistoricoMdf);
        return;
    }
    if (*opcao == QLatin1String("0")) {
        QString n;
        do
            n = dlg::InputBoxEx(QStringLiteral("DIGITE O NUMERO DO MDfe"), QStringLiteral("BUSCA PELO NUMERO DO MDFe"))
                    .value_or(QString());
        while (!vb::IsNumeric(n));
        Var.NumeroDocumento = n;
        defineFonte(QStringLiteral("select *, rowid as rid from mdf where mdfnr = ? order by dte"), {n});
    } else if (*opcao == QLatin1String("1")) {
        const auto data = [](const QString& prompt) {
            std::optional<QDate> d;
            do
                d = vb::DataDigitada(dlg::InputBoxEx(prompt, QStringLiteral("BUSCA POR PERÍODO"),
                                                     clk::Date().toString(QStringLiteral("dd/MM/yyyy")))
                                         .value_or(QString()),
                                     clk::Date());
            while (!d);
            return *d;
        };
        const QDate inicio = data(QStringLiteral("DATA INICIAL DO PERÍODO:"));
        const QDate fim = data(QStringLiteral("DATA FINAL DO PERÍODO:"));
        if (const QString recusa =
                campos::PeriodoRecusado(inicio, QStringLiteral("Data inicial"), fim, QStringLiteral("Data final"));
            !recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
        defineFonte(QStringLiteral("select *, rowid as rid from mdf where dte >= ? and dte <= ? order by dte, serie, mdfnr"),
                    {db::DateIso(inicio), db::DateIso(fim)});
    } else if (*opcao == QLatin1String("2")) {
        const QString placa = dlg::InputBoxEx(QStringLiteral("INFORME A PLACA:"), QStringLiteral("BUSCA PELA PLACA"))
                                  .value_or(QString());
        Var.NumeroDocumento = placa;
        // Plates are kept as the manifest carries them ("EJK-2B45" is EJK2B45); a manifest saved
        // before that keeps the plate as it was typed, with its hyphen or not. A blank plate finds
        // none of the manifests kept without one.
        QVariantList formas{QVariant(), QVariant()};  // NULL equals nothing
        if (const auto guardada = rotinas::PlacaVeiculo(placa))
            formas = {*guardada, guardada->left(3) + u'-' + guardada->mid(3)};
        else if (!rotinas::SemChave(placa))
            formas = {placa.trimmed(), placa.trimmed()};
        defineFonte(QStringLiteral("select *, rowid as rid from mdf where placa in (?, ?) order by dte"), formas);
    } else if (*opcao == QLatin1String("3")) {
        // Still to be closed: authorised and not closed, as the owner of the manifest's state
        // tells (the list is read after the closings filed meanwhile are recorded).
        defineFonte(QStringLiteral("select *, rowid as rid from mdf where ") + mdfe::CondicaoPendenteEncerramento() +
                    QStringLiteral(" order by serie, mdfnr, dte"));
    } else {
        dlg::MsgBox(QStringLiteral("Opção Inválida!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    DBGrid1->setFocus();
}

void frmMDF_Reimp::Command8_Click()
{
    const int l = linhaEscolhida();
    if (l < 0 || !transporte::Permitido([&] { return permissaoDaLinha(l, mdfe::Acao::Encerrar); }))
        return;
    Var.SerieDocumento = campo(l, CampoHistorico("serie"));
    Var.NumeroDocumento = campo(l, CampoHistorico("mdfnr"));
    janelas::Abre(QStringLiteral("frmMDF_Encerra"));
    Recarrega();
    posiciona(Var.SerieDocumento, Var.NumeroDocumento);
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

void frmMDF_Reimp::Command9_Click()
{
    const auto resposta = dlg::InputBoxEx(QStringLiteral("INFORME A CHAVE DE ACESSO DO MDF:"),
                                          QStringLiteral("ENCERRAMENTO DE MDFe EMITIDO POR OUTRO EMISSOR"));
    if (!resposta)
        return;
    // The key names the monitor's files: only 44 digits may.
    const auto chave = mdfe::ChaveDigitada(*resposta);
    if (!chave) {
        dlg::MsgBox(QStringLiteral("Chave de acesso inválida! Informe os 44 dígitos da chave do MDF-e."),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    mdfe::DeixaChave(*chave);
    janelas::Abre(QStringLiteral("frmMDF_Encerra"));
    mdfe::TomaChave();
    Recarrega();
}
