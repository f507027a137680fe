/*
 * Window that gathers the choices for an EFD PIS/Cofins file, has efd::Gera write it and reports
 * how the run ended. Form_Load fills the period and the layout version; Command1_Click checks the
 * period and guards the run; processa refuses incomplete choices one after another and only then
 * calls the generator. The generator reports back through callbacks that fill the list and the
 * progress bar and also pump the event loop, so processando_ has to hold off a second run and the
 * closing of the window until the first run ends. Failures come back either as exceptions or as
 * fields of the result.
 */
#include "fiscalfiles/frmspedpis.h"

#include "fiscalfiles/efd_contribuicoes.h"
#include "fiscalfiles/efd_registro.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/vb.h"
#include "registers/empresa.h"
#include "registers/frmcadunidmedida.h"
#include "registers/produtos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Qt selects the first item when items enter an empty combo box, so the index goes back to -1
// after addItems. The list then starts with no choice and an empty currentText, which keeps "not
// chosen" apart from the first item.
QComboBox* Lista(QWidget* pai, const char* nome, const QStringList& itens)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->addItems(itens);
    c->setCurrentIndex(-1);
    return c;
}

using campos::Data;

}  // namespace

frmspedpis::frmspedpis(QWidget* parent) : Form(parent)
{
    setObjectName("frmspedpis");
    setWindowTitle("EFD - SPED Pis/Cofins * Somente Notas Emitidas Pelo Emitente");
    setEnterAsTab(true);

    // The version is the one in force for the period: the system shows it, the clerk does not choose it.
    txtVersao = Lista(this, "txtVersao", {});
    txtVersao->setEnabled(false);
    txtfinalidade = Lista(this, "txtfinalidade", {"0 - Original", "1 - Retificadora"});
    // A rectifying file names the receipt of the delivered file it replaces.
    txtrecibo = new QLineEdit(this);
    txtrecibo->setObjectName("txtrecibo");
    // The limit is wider than the 41 characters of a receipt: it does not validate.
    // efd::ReciboAnterior decides when the run starts, and an empty result from it is a refusal.
    txtrecibo->setMaxLength(60);
    txtrecibo->setEnabled(false);
    txtsit = Lista(this, "txtsit",
                   {"0- Abertura", "1 - Cisão", "2 - Fusão", "3 - Incorporação", "4 - Encerramento"});
    txtperfil = Lista(this, "txtperfil", {"A", "B", "C"});
    txtatividade = Lista(this, "txtatividade",
                         {"0 - Industrial ou equiparado", "1 - Prestador de Serviços", "2 - Atividade de Comércio",
                          "3 - Atividade Financeira", "4 - Atividade Imobiliaria", "9 - Outros"});
    txtnat = Lista(this, "txtnat",
                   {"00 - P.Juridica Geral", "01 - Sociedade Coop.", "02 - Entidade Suj. PIS/Pasep"});
    txtptrib = Lista(this, "txtptrib",
                     {"1 - Não Cumulativa", "2 - Cumulativa", "3 - Não Cumulativa e Cumulativa"});
    // Item 0 has blanks where the others have their digit. txtptrib_Click selects it by position,
    // so it must stay first.
    txtpcred = Lista(this, "txtpcred", {"   - Outros", "1 - Aprop.Direta", "2 - Raterio Proporc."});
    txtpcontr = Lista(this, "txtpcontr", {"   - Outros", "1 - Aliquota Basica", "2 - Aliquota Especifica"});
    txtfapurar = Lista(this, "txtfapurar",
                       {"1 - Por Consolidação das Operações por NF ", "2 - Por Registro Individualizado"});
    txtdti = Data(this, "txtdti");
    txtdtf = Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = campos::Botao(this, "Command1", "Processar Dados");
    Command2 = campos::Botao(this, "Command2", "Fechar");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One line of one font each: the list measures one, not all of them.
    List1->setUniformItemSizes(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    // Idle is shown as 0 of 1, because Qt draws a range of 0 to 0 as a moving "busy" bar.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setColumnCount(1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The grid stays out of sight until a run stops with a list of units or bar codes to show;
    // processa hides it again when the next run starts.
    DBGrid1->hide();

    auto* g = new QGridLayout;
    campos::Poe(g, 0, 0, "Versão do Layout?", txtVersao);
    campos::Poe(g, 0, 1, "Finalidade?", txtfinalidade);
    campos::Poe(g, 0, 2, "Situação Especial", txtsit);
    campos::Poe(g, 0, 3, "Perfil?", txtperfil);
    campos::Poe(g, 1, 0, "Atividade?", txtatividade, 2);
    campos::Poe(g, 1, 2, "Natureza", txtnat, 2);
    campos::Poe(g, 2, 0, "Tipo Tributação", txtptrib, 2);
    campos::Poe(g, 2, 2, "Tipo Crédito", txtpcred);
    campos::Poe(g, 2, 3, "Tipo Contr.", txtpcontr);
    campos::Poe(g, 3, 0, "Forma de Apuração?", txtfapurar, 2);
    campos::Poe(g, 4, 0, "Recibo da Escrituração Anterior", txtrecibo, 2);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(txtdti);
    periodo->addWidget(new QLabel("a", this));
    periodo->addWidget(txtdtf);
    g->addWidget(new QLabel("Período", this), 6, 2, 1, 2);
    g->addLayout(periodo, 7, 2, 1, 2);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Command1);
    botoes->addWidget(Command2);

    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(List1, 1);
    v->addWidget(ProgressBar1);
    v->addWidget(DBGrid1, 1);
    v->addLayout(botoes);
    resize(760, 560);
    markFocusAll();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // activated fires only when the user picks an item, while currentIndexChanged, used for the
    // purpose below, also fires when code changes the index.
    connect(txtptrib, &QComboBox::activated, this, [this] { txtptrib_Click(); });
    connect(txtfinalidade, &QComboBox::currentIndexChanged, this, [this] { txtfinalidade_Click(); });
    connect(txtdti, &QDateEdit::dateChanged, this, [this] { mostraVersao(); });
}

void frmspedpis::Form_Load()
{
    // Only the first character of the line is kept. A "1" makes processa pass an external database
    // to the generator; a missing file leaves the field empty, which counts as no external
    // database.
    const QString linha = settings::FirstLine(Var.PastaDados, "dadosext.ini").value_or(QString());
    baseExterna_ = linha.left(1);
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    // setDate signals only when the date really changes, so the version is filled here explicitly
    // instead of relying on dateChanged.
    mostraVersao();
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        produtos::CriaCadUnidade(banco);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, dlg::kAtencao);
        requestUnloadAfterLoad();
    }
}

// The version follows the start date alone; changing the end date does not touch it. The list is
// for display: processa does not read it, and hands the generator the dates instead.
void frmspedpis::mostraVersao()
{
    txtVersao->clear();
    txtVersao->addItem(efd::VersaoLeiaute(txtdti->date()));
    txtVersao->setCurrentIndex(0);
}

void frmspedpis::Form_Unload(bool& cancel)
{
    // The run reads the window's lists and writes its list while it goes: it ends first.
    if (processando_)
        cancel = true;
}

void frmspedpis::Command2_Click()
{
    Unload();
}

// With "2 - Cumulativa" the credit type is forced to item 0 and locked, so that list is never left
// without a choice. Going back to item 1 or 3 unlocks it but keeps item 0 selected until the clerk
// picks another.
void frmspedpis::txtptrib_Click()
{
    if (txtptrib->currentText().startsWith(u'2')) {
        txtpcred->setEnabled(false);
        txtpcred->setCurrentIndex(0);
    } else {
        txtpcred->setEnabled(true);
    }
}

// Text already typed stays in the field when the purpose returns to "0 - Original". It has no
// effect then, since processa reads the receipt only under this same test for '1'.
void frmspedpis::txtfinalidade_Click()
{
    txtrecibo->setEnabled(txtfinalidade->currentText().startsWith(u'1'));
}

void frmspedpis::adiciona(const QString& linha)
{
    adiciona(QStringList{linha});
}

// The list lays out all its lines again each time it is shown: many lines go in at once, with
// one layout and one repaint.
void frmspedpis::adiciona(const QStringList& linhas)
{
    if (linhas.isEmpty())
        return;
    List1->addItems(linhas);
    List1->scrollToBottom();
    // Lets the new lines show during a long run. It also delivers pending clicks, which is why the
    // run needs processando_ and disabled buttons.
    QCoreApplication::processEvents();
}

// The file declares no CT-e (it has no block D): a carrier's services of the period would be left
// out without a word, so the window names them before it says it is done.
void frmspedpis::avisaConhecimentos(const QDate& inicio, const QDate& fim)
{
    // An installation that never issued a CT-e has no CT-e database to read.
    if (!cte::BancoCteExiste())
        return;
    cte::Autorizados a;
    // Caught here because the file is already written at this point: let through, the error would
    // reach Command1_Click, which would tell the clerk that no file was generated.
    try {
        a = cte::AutorizadosEmitidosEntre(*cte::BancoCte(), inicio, fim);
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("Atenção! Não foi possível ler os CT-e do período:\r\n") + QString::fromUtf8(e.what()) +
                        QStringLiteral("\r\nO arquivo não declara CT-e (não tem o bloco D): confira os CT-e "
                                       "autorizados no período antes de entregá-lo."),
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    if (a.quantidade == 0)
        return;
    QStringList nota;
    // One line for each document plus the closing total: 3 CT-e give 4 lines in the list, while
    // the message box carries only the count and the value.
    nota.reserve(a.documentos.size() + 1);
    for (const QString& c : a.documentos)
        nota << QStringLiteral("CT-e %1: autorizado, fora do arquivo").arg(c);
    const QString valor = vb::Format(a.valor, QStringLiteral("Currency"));
    nota << QStringLiteral("CT-e autorizados fora do arquivo: %1, %2").arg(a.quantidade).arg(valor);
    adiciona(nota);
    dlg::MsgBox(QStringLiteral("Atenção! CT-e autorizados no período não declarados no arquivo: %1 CT-e, %2.\r\n"
                               "O arquivo não declara CT-e (não tem o bloco D): as prestações de serviço de "
                               "transporte do período ficam fora dele. Declare-as antes de entregá-lo.")
                    .arg(a.quantidade)
                    .arg(valor),
                dlg::vbExclamation, dlg::kAtencao);
}

void frmspedpis::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    // A period of days without the contributions has nothing to compute: said before any choice.
    if (const QString semContribuicoes = efd::RecusaPeriodoSemContribuicoes(txtdti->date(), txtdtf->date());
        !semContribuicoes.isEmpty()) {
        dlg::MsgBox(semContribuicoes, dlg::vbInformation, dlg::kAtencao);
        txtdti->setFocus();
        return;
    }
    // The run lets the window repaint; a second click then must not start a second run.
    if (processando_)
        return;
    // Set before processa, whose first event pumping could already bring in another click or a
    // request to close.
    processando_ = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    try {
        processa();
    } catch (const std::exception& e) {
        dlg::MsgBox(QStringLiteral("Erro! O arquivo não foi gerado.\r\n") + QString::fromUtf8(e.what()),
                    dlg::vbCritical, dlg::kAtencao);
    }
    // Both the early returns of processa and the exceptions caught above come through here, so a
    // refused or failed run leaves the window ready for another try.
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    processando_ = false;
}

// The checks run from the cheapest to those that need the database and the disk, and each one
// returns after its own message. The generator is reached only when all have passed; from there on
// the outcome is read from its result.
void frmspedpis::processa()
{
    DBGrid1->hide();
    List1->clear();
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    efd::Parametros p;
    p.inicio = txtdti->date();
    p.fim = txtdtf->date();
    p.finalidade = txtfinalidade->currentText();
    p.situacao = txtsit->currentText();
    p.atividade = txtatividade->currentText();
    p.natureza = txtnat->currentText();
    p.tipoTributacao = txtptrib->currentText();
    p.tipoCredito = txtpcred->currentText();
    p.tipoContribuicao = txtpcontr->currentText();
    p.formaApuracao = txtfapurar->currentText();
    // The lists that fill fields the layout requires, refused by their labels before anything
    // is written.
    if (const QStringList faltam = efd::ListasSemEscolha(p); !faltam.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro! Escolha um item da(s) lista(s): ") + faltam.join(QStringLiteral(", ")) +
                        QStringLiteral(".\r\nSem ele(s) o arquivo não passa na validação: nada foi gerado."),
                    dlg::vbExclamation, dlg::kAtencao);
        // The keys must match the labels efd::ListasSemEscolha returns. A label not found here
        // gives a null pointer, and the message then appears without the focus moving. Only the
        // first missing list gets the focus.
        const QHash<QString, QComboBox*> listas = {{QStringLiteral("Finalidade?"), txtfinalidade},
                                                    {QStringLiteral("Atividade?"), txtatividade},
                                                    {QStringLiteral("Tipo Tributação"), txtptrib},
                                                    {QStringLiteral("Tipo Crédito"), txtpcred}};
        if (QComboBox* c = listas.value(faltam.first()))
            c->setFocus();
        return;
    }

    auto banco = db::OpenDatabase(settings::CaminhoDados());
    // The company's CNPJ is read from the column cpf. A null value becomes an empty string and is
    // refused below like any other without a usable document.
    const QString cnpj = banco->Scalar("select cpf from empresa").toString();
    if (efd::Documento(cnpj).isEmpty()) {
        dlg::MsgBox("Erro! CNPJ da empresa emitente não cadastrado.\r\nInforme-o no cadastro da empresa e gere "
                    "novamente!",
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    // Stays empty for an original file, whatever the receipt field holds.
    QString recibo;
    if (txtfinalidade->currentText().startsWith(u'1')) {
        recibo = efd::ReciboAnterior(txtrecibo->text());
        if (recibo.isEmpty()) {
            dlg::MsgBox("Erro! Informe o número do recibo da escrituração que esta retifica.\r\nSão 41 caracteres, "
                        "como no recibo de entrega: pares de dígitos ou letras de A a F separados por ponto.",
                        dlg::vbExclamation, dlg::kAtencao);
            txtrecibo->setFocus();
            return;
        }
    }
    const QString pasta = fs::Join(Var.PastaDados, "sped");
    if (!fs::FolderExists(pasta) && !fs::CreateFolder(pasta)) {
        dlg::MsgBox("Erro! Não foi possível criar a pasta " + pasta, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    // The name is joined to PastaDados and not to pasta, so any subfolder in the path has to come
    // from efd::NomeArquivo itself.
    const QString caminho = fs::Join(Var.PastaDados, efd::NomeArquivo(cnpj, txtdti->date()));
    // Set before the run, so it holds this path even when the generation fails.
    Var.CaminhoArquivo = caminho;

    p.reciboAnterior = recibo;
    if (baseExterna_ == "1") {
        p.baseExterna = true;
        // The path is the first line of caminho.txt in the program folder, trimmed and converted
        // from Windows form; without the file it is empty.
        p.caminhoBaseExterna =
            fs::FromWindowsPath(vb::Trim(settings::FirstLine(Var.PastaPrograma, "caminho.txt").value_or(QString())));
    }

    efd::Observador obs;
    obs.progresso = [this](const QString& linha) { adiciona(linha); };
    obs.notas = [this](int feitas, int total) {
        ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(feitas);
        QCoreApplication::processEvents();
    };
    const efd::Resultado r = efd::Gera(*banco, p, caminho, obs);
    adiciona(r.avisos);

    // A copy, because a failure to store the counts below replaces it with its own text while the
    // run still counts as complete.
    QString erro = r.erro;
    if (r.completo) {
        try {
            const QString temp = fs::Join(Var.PastaPrograma, "nfetmp.mdb");
            // The scratch database must exist before OpenDatabase is called on it in the next
            // line.
            schema::CreateIfMissing("nfetmp.mdb", temp);
            efd::GravaBlocosSped(*db::OpenDatabase(temp), r.contagem);
        } catch (const std::exception& e) {
            // The file is complete and in place; only the scratch counts are missing.
            erro = QString::fromUtf8(e.what());
        }
    }
    // A stop carries its own message and may bring a list of units or bar codes. The grid shows
    // that list with the row equal to codigo made current, so the clerk sees which entry halted
    // the run.
    if (r.parada) {
        dlg::MsgBox(r.parada->mensagem, r.parada->icone, dlg::kAtencao);
        if (r.parada->grade != efd::Parada::Grade::Nenhuma) {
            DBGrid1->setHorizontalHeaderLabels(
                {r.parada->grade == efd::Parada::Grade::Unidades ? "un" : "cdbarra"});
            // The rows come first: QTableWidget ignores an item set outside its current row count.
            DBGrid1->setRowCount(int(r.parada->selecao.size()));
            for (int i = 0; i < r.parada->selecao.size(); ++i) {
                DBGrid1->setItem(i, 0, new QTableWidgetItem(r.parada->selecao[i]));
                if (r.parada->selecao[i] == r.parada->codigo)
                    DBGrid1->setCurrentCell(i, 0);
            }
            DBGrid1->show();
        }
    }

    adiciona("Encerrando.....");
    if (r.completo) {
        adiciona("Salvo em:" + caminho);
        if (!erro.isEmpty())
            dlg::MsgBox("Erro ao gravar a contagem dos registros (blocossped):\r\n" + erro, dlg::vbExclamation,
                        dlg::kAtencao);
        // A sale whose answer comes after the file is delivered would stay undeclared.
        if (!r.aguardando.isEmpty())
            dlg::MsgBox(QStringLiteral("Atenção! NF-e do período aguardando a resposta da SEFAZ, fora do arquivo:\r\n") +
                            r.aguardando.join(QStringLiteral("\r\n")) +
                            QStringLiteral("\r\nAcompanhe-as até a resposta e gere o arquivo novamente antes de "
                                           "entregá-lo: autorizadas, são vendas do período."),
                        dlg::vbExclamation, dlg::kAtencao);
        // The CT-e warning comes before "Concluído!", so the clerk reads what the file leaves out
        // before being told that it is done.
        avisaConhecimentos(p.inicio, p.fim);
        dlg::MsgBox("Concluído!", dlg::vbInformation, dlg::kAtencao);
        return;
    }
    // A stop has already shown its reason above, so its closing message names only the path; any
    // other failure has not been explained yet and shows erro.
    adiciona("Processo interrompido: o arquivo não foi gerado.");
    if (r.parada)
        dlg::MsgBox("Processo interrompido! O arquivo " + caminho + " não foi gerado.", dlg::vbExclamation,
                    dlg::kAtencao);
    else
        dlg::MsgBox("Erro! O arquivo não foi gerado.\r\n" + erro, dlg::vbCritical, dlg::kAtencao);
}
