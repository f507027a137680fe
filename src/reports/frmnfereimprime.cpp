#include "reports/frmnfereimprime.h"

#include "nfe/consulta_situacao.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmnfcancela.h"
#include "nfe/monitor_pastas.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmhistemail.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/vb.h"
#include "registers/gradeproduto.h"
#include "reports/historico_nfs.h"
#include "shell/frmprincipal.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont fonteGerenciador()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

QPushButton* botao(QWidget* pai, const char* nome, const QString& titulo)
{
    return campos::Botao(pai, nome, titulo);
}

}  // namespace

frmnfereimprime::frmnfereimprime(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmnfereimprime"));
    setWindowTitle(QStringLiteral("Reimpressão de DANFE"));

    txtSerie = campos::Caixa(this, "txtSerie", 3);
    txtNF = campos::Caixa(this, "txtNF", 9);
    Command1 = botao(this, "Command1", QStringLiteral("LOCALIZAR"));
    Command11 = botao(this, "Command11", QStringLiteral("FILTRAR"));
    Command12 = botao(this, "Command12", QStringLiteral("Imprimir Todos"));
    lblmsg = new QLabel(this);
    lblmsg->setObjectName(QStringLiteral("lblmsg"));
    lblmsg->setFont(fonteGerenciador());
    lblmsg->setStyleSheet(QStringLiteral("color: red;"));
    lblmsg->setVisible(false);
    Command4 = botao(this, "Command4", QStringLiteral("ENVIA XML/PDF POR EMAIL"));
    Command5 = botao(this, "Command5", QStringLiteral("EXPORTA XML/PDF"));
    Command10 = botao(this, "Command10", QStringLiteral("HISTÓRICO DE EMAIL"));
    Command3 = botao(this, "Command3", QStringLiteral("CONSULTAR NFe"));
    Command2 = botao(this, "Command2", QStringLiteral("IMPRIMIR"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFont(fonteGerenciador());
    Combo1->addItems({QStringLiteral("0 - Data de emissão"), QStringLiteral("1 - Numero da Nota Fiscal"),
                      QStringLiteral("2 - Destinatário")});
    Combo1->setCurrentIndex(-1);
    Command15 = botao(this, "Command15", QStringLiteral("CANCELA NF-e"));
    Command16 = botao(this, "Command16", QStringLiteral("CARTA DE CORREÇÃO CCE"));
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->defineColunas({{"serie", "Serie", {}, 6},
                            {"nfnr", "NF No", {}, 9},
                            {"dte", QStringLiteral("Emissão"), "dd/mm/yyyy", 11},
                            {"nmcli", "Cliente", {}, 34},
                            {"vrnf", "Vr Nf", "Currency", 12},
                            {"Chave", "Chave de Acesso", {}, 27}});
    File1 = new ListaArquivos(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMaximumHeight(60);
    Command8 = botao(this, "Command8", QStringLiteral("EXPORTA MOVIMENTAÇÃO DO MÊS"));
    Command9 = botao(this, "Command9", QStringLiteral("ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL"));

    Frame1 = new QGroupBox(QStringLiteral("Copia do XML para um dispositivo movél"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const QFont estreita(QStringLiteral("Arial Narrow"));
    Drive1 = new ListaDrives(Frame1);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Dir1 = new ListaPastas(Frame1);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    File2 = new ListaArquivos(Frame1);
    File2->setObjectName(QStringLiteral("File2"));
    for (QWidget* w : std::initializer_list<QWidget*>{Drive1, Dir1, File2})
        w->setFont(estreita);
    Command6 = botao(Frame1, "Command6", QStringLiteral("Copiar para o destino informado"));
    Command7 = botao(Frame1, "Command7", QStringLiteral("Fechar"));
    auto* quadro = new QGridLayout(Frame1);
    quadro->addWidget(Drive1, 0, 0);
    quadro->addWidget(Dir1, 1, 0);
    quadro->addWidget(File2, 0, 1, 2, 1);
    auto* botoesQuadro = new QHBoxLayout;
    botoesQuadro->addWidget(Command6);
    botoesQuadro->addWidget(Command7);
    quadro->addLayout(botoesQuadro, 2, 0, 1, 2);
    Frame1->setVisible(false);

    auto* topo = new QGridLayout;
    campos::Poe(topo, 0, 0, QStringLiteral("Serie"), txtSerie);
    campos::Poe(topo, 0, 1, QStringLiteral("NF No"), txtNF);
    topo->addWidget(Command1, 1, 2);
    topo->addWidget(Command11, 1, 3);
    topo->addWidget(Command12, 1, 4);
    topo->addWidget(lblmsg, 1, 5);
    topo->setColumnStretch(5, 1);
    auto* segunda = new QHBoxLayout;
    for (QPushButton* b : {Command4, Command5, Command10, Command3, Command2})
        segunda->addWidget(b);
    auto* terceira = new QGridLayout;
    auto* rotuloOrdem = new QLabel(QStringLiteral("Ordenar por?"), this);
    rotuloOrdem->setFont(fonteGerenciador());
    campos::Poe(terceira, 0, 0, rotuloOrdem, Combo1);
    terceira->addWidget(Command15, 1, 1);
    terceira->addWidget(Command16, 1, 2);
    terceira->setColumnStretch(3, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(Command8);
    rodape->addWidget(Command9);
    rodape->addStretch(1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addLayout(segunda);
    raiz->addLayout(terceira);
    raiz->addWidget(Frame1);
    raiz->addWidget(DBGrid1, 1);
    raiz->addWidget(File1);
    raiz->addLayout(rodape);
    resize(1000, 640);
    setTabOrder(txtSerie, txtNF);
    setTabOrder(txtNF, Command1);

    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] { DBGrid1_RowColChange(); });
    connect(Drive1, &ListaDrives::Change, this, [this] { Drive1_Change(); });
    connect(Dir1, &ListaPastas::Change, this, [this] { Dir1_Change(); });
    const std::pair<QPushButton*, void (frmnfereimprime::*)()> botoes[] = {
        {Command1, &frmnfereimprime::Command1_Click},   {Command2, &frmnfereimprime::Command2_Click},
        {Command3, &frmnfereimprime::Command3_Click},   {Command4, &frmnfereimprime::Command4_Click},
        {Command5, &frmnfereimprime::Command5_Click},   {Command6, &frmnfereimprime::Command6_Click},
        {Command7, &frmnfereimprime::Command7_Click},   {Command8, &frmnfereimprime::Command8_Click},
        {Command9, &frmnfereimprime::Command9_Click},   {Command10, &frmnfereimprime::Command10_Click},
        {Command11, &frmnfereimprime::Command11_Click}, {Command12, &frmnfereimprime::Command12_Click},
        {Command15, &frmnfereimprime::Command15_Click}, {Command16, &frmnfereimprime::Command16_Click},
    };
    for (const auto& [b, f] : botoes)
        connect(b, &QPushButton::clicked, this, [this, f = f] { (this->*f)(); });
    setEnterAsTab();
    setEscCloses();
}

frmnfereimprime::~frmnfereimprime() = default;

void frmnfereimprime::Form_Load()
{
    // The sort is chosen before the list is bound: its refresh has nothing to read yet.
    Combo1->setCurrentIndex(0);
    Combo1_Click();
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, dlg::kAtencao);
        requestUnloadAfterLoad();
        return;
    }
    mostraLista({});
}

void frmnfereimprime::Form_Activate()
{
    if (Var.MesAnoEnvioXml == QLatin1String("S"))
        Command9_Click();
}

// ---- The list ------------------------------------------------------------------------------

void frmnfereimprime::mostraLista(const histnfe::Filtro& filtro)
{
    filtro_ = filtro;
    recordSource_ = histnfe::SqlLista(filtro_, OrdemLista);
    Refresh();
}

void frmnfereimprime::Refresh()
{
    if (!db_)
        return;
    try {
        auto rs = db_->OpenRecordset(recordSource_, filtro_.valores);
        DBGrid1->setCurrentCell(-1, -1);
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbCritical, dlg::kAtencao);
        DBGrid1->setRowCount(0);
    }
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, 0);
    DBGrid1_RowColChange();
}

QString frmnfereimprime::Campo(const QString& coluna) const { return CampoDaLinha(DBGrid1->linhaAtual(), coluna); }

QString frmnfereimprime::CampoDaLinha(int l, const QString& coluna) const
{
    if (l < 0 || l >= DBGrid1->rowCount() || !db_)
        return {};
    try {
        auto rs = db_->OpenRecordset(QStringLiteral("select * from nf_dados where rowid = ?"), {DBGrid1->chave(l)});
        return rs.Eof() ? QString() : rs[coluna].toString();
    } catch (const db::DbError&) {
        return {};  // a row another workstation removed meanwhile has no values
    }
}

void frmnfereimprime::Combo1_Click()
{
    const QString ordem = histnfe::OrdemDaEntrada(Combo1->currentText());
    if (ordem.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Erro!"));
        return;
    }
    OrdemLista = ordem;
    mostraLista({});
}

void frmnfereimprime::Command1_Click()
{
    const QString serie = txtSerie->text();
    const QString numero = histnfe::NumeroBusca(txtNF->text());
    for (int l = 0; l < DBGrid1->rowCount(); ++l) {
        if (DBGrid1->valor(l, QStringLiteral("serie")).toString() == serie
            && DBGrid1->valor(l, QStringLiteral("nfnr")).toString() == numero) {
            DBGrid1->setCurrentCell(l, 0);
            DBGrid1->scrollToItem(DBGrid1->item(l, 0));
            return;
        }
    }
}

void frmnfereimprime::Command11_Click()
{
    const auto tipo = dlg::InputBoxEx(QStringLiteral("APLICAR FILTRO!\r0 PARA REMOVER FILTRO\r1 PARA FILTRO POR DATA DE "
                                                     "EMISSÃO\r2 PARA FILTRO POR CNPJ/CPF\r3 PARA FILTRO POR PERÍODO\r4 "
                                                     "PARA FILTRO POR RAZÃO SOCIAL"),
                                      QStringLiteral("Filtro"), QStringLiteral("0"));
    const QString t = tipo.value_or(QString());
    if (t == QLatin1String("0")) {
        mostraLista({});
    } else if (t == QLatin1String("1")) {
        const QString dia = dlg::InputBox(QStringLiteral("Digite a data de emissão:"),
                                          QStringLiteral("Filtro pela data de emissão"),
                                          clk::Date().toString(QStringLiteral("dd/MM/yyyy")));
        if (const auto d = vb::DataDigitada(dia, clk::Date())) {
            mostraLista(histnfe::FiltroData(*d));
        } else {
            dlg::MsgBox(QStringLiteral("Data incorreta!"), dlg::vbCritical, dlg::kATENCAO);
            Refresh();
        }
    } else if (t == QLatin1String("2")) {
        const QString doc = dlg::InputBox(QStringLiteral("Digite o Cnpj/Cpf:"), QStringLiteral("Filtro pelo CPF/CNPJ"));
        mostraLista(histnfe::FiltroCpf(doc));
    } else if (t == QLatin1String("3")) {
        // Asked until a date is given; Cancel gives up the filter and leaves the list as it is.
        auto pedeData = [](const QString& prompt) -> std::optional<QDate> {
            for (;;) {
                const auto r = dlg::InputBoxEx(prompt, QStringLiteral("Filtrando por período"));
                if (!r)
                    return std::nullopt;
                if (const auto d = vb::DataDigitada(*r, clk::Date()))
                    return d;
            }
        };
        const auto inicio = pedeData(QStringLiteral("Data inicial do período:"));
        if (!inicio)
            return;
        const auto fim = pedeData(QStringLiteral("Data final do período:"));
        if (!fim)
            return;
        if (const QString recusa = campos::PeriodoRecusado(*inicio, QStringLiteral("Data inicial"), *fim,
                                                           QStringLiteral("Data final"));
            !recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kATENCAO);
            return;
        }
        mostraLista(histnfe::FiltroPeriodo(*inicio, *fim));
    } else if (t == QLatin1String("4")) {
        const QString nome =
            dlg::InputBox(QStringLiteral("Razão Social:"), QStringLiteral("Filtrando pela razão social"));
        mostraLista(histnfe::FiltroNome(nome));
    } else {
        dlg::MsgBox(QStringLiteral("Tipo inválido!"), dlg::vbInformation, dlg::kATENCAO);
    }
}

void frmnfereimprime::mostraPasta()
{
    File1->setNomes([pasta = pastaMostrada_](const QString& padrao) { return nfe::NomesParaMostrar(pasta, padrao); });
}

void frmnfereimprime::DBGrid1_RowColChange()
{
    Var.AnoMesNota = histnfe::AnoMesDe(Campo(QStringLiteral("dte")));
    const histnfe::ArquivosNota a =
        histnfe::ArquivosDaNota(Var.AnoMesNota, Campo(QStringLiteral("Chave")), Campo(QStringLiteral("idnf")));
    pastaMostrada_ = a.pasta;
    mostraPasta();
    // Without a usable name the list shows nothing rather than the whole month.
    File1->setPattern(a.xml.isEmpty() ? QStringLiteral("?") : fs::FromWindowsPath(a.xml).section(u'/', -1));
    if (a.pasta.isEmpty())
        File1->clear();
    else
        File1->Refresh();
    const bool existe = File1->count() > 0;
    for (QPushButton* b : {Command2, Command5, Command15, Command16})
        b->setEnabled(existe);
    if (existe)
        File1->setCurrentRow(0);
}

// ---- Hand-offs to other windows ----------------------------------------------------------

bool frmnfereimprime::temDireito(const QString& item) const
{
    // The rights live in the main window, which applied them at login; without it nobody
    // logged in here.
    auto* principal = Forms::find<frmprincipal>();
    if (principal && principal->direito(item))
        return true;
    dlg::MsgBox(QStringLiteral("--- ERRO --- SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO!"), dlg::vbInformation, dlg::kATENCAO);
    return false;
}

void frmnfereimprime::Command10_Click()
{
    if (DBGrid1->linhaAtual() < 0)
        return;
    frmhistemail w;
    w.Load();
    w.List1->addItems({QStringLiteral("NF:") + Campo(QStringLiteral("nfnr")),
                       QStringLiteral("Serie:") + Campo(QStringLiteral("serie")),
                       QStringLiteral("Data:") + histnfs::DataCurta(Campo(QStringLiteral("dte"))),
                       QStringLiteral("Cliente:") + Campo(QStringLiteral("nmcli"))});
    w.Text1->setText(Campo(QStringLiteral("Chave")));
    dlg::ShowModal(&w);
}

void frmnfereimprime::Command15_Click()
{
    if (!temDireito(QStringLiteral("nfcancela")) || DBGrid1->linhaAtual() < 0)
        return;
    frmnfcancela w;
    w.Load();
    w.txtSerie->setText(Campo(QStringLiteral("serie")));
    w.txtnfnr->setText(Campo(QStringLiteral("nfnr")));
    w.txtSerie->setReadOnly(true);
    w.txtnfnr->setReadOnly(true);
    dlg::ShowModal(&w);
}

void frmnfereimprime::Command16_Click()
{
    if (!temDireito(QStringLiteral("movcce")) || DBGrid1->linhaAtual() < 0)
        return;
    frmcartacorr w;
    w.Load();
    w.txtSerie->setText(Campo(QStringLiteral("serie")));
    w.txtNF->setText(Campo(QStringLiteral("nfnr")));
    w.txtSerie->setReadOnly(true);
    w.txtNF->setReadOnly(true);
    // The locked box is never left by the clerk: the invoice is loaded now.
    w.txtNF_LostFocus();
    dlg::ShowModal(&w);
}

void frmnfereimprime::Command3_Click()
{
    if (DBGrid1->linhaAtual() < 0)
        return;
    nfe::AbreConsultaSituacao(Campo(QStringLiteral("Chave")));
}

void frmnfereimprime::Command4_Click()
{
    if (DBGrid1->linhaAtual() < 0)
        return;
    const QString chave = Campo(QStringLiteral("Chave")).trimmed();
    frmenviaemailporcliente w;
    w.Load();
    w.txtCdCli->setText(Campo(QStringLiteral("cdcli")));
    for (int i = 0; i < w.List1->count(); ++i)
        if (w.List1->item(i)->text().mid(24, 44).trimmed() == chave)
            w.List1->item(i)->setSelected(true);
    dlg::ShowModal(&w);
}
