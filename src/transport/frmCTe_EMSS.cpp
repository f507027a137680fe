#include "transport/frmCTe_EMSS.h"

#include "invoice/controle_dados.h"
#include "invoice/saida_quadro.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_eventos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollArea>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;

namespace {

// Items of a list chosen by their leading code: the item at the position the code gives, or
// the item whose text begins with it.
void EscolhePorCodigo(QComboBox* lista, const QVariant& valor, bool porPosicao)
{
    const QString t = valor.toString().trimmed();
    if (t.isEmpty())
        return;
    if (porPosicao) {
        const int i = t.left(1).toInt();
        if (t[0].isDigit() && i < lista->count())
            lista->setCurrentIndex(i);
        return;
    }
    for (int i = 0; i < lista->count(); ++i)
        if (lista->itemText(i).startsWith(t.left(1)))
            lista->setCurrentIndex(i);
}

}  // namespace

frmCTe_EMSS::frmCTe_EMSS(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmCTe_EMSS"));
    setWindowTitle(QStringLiteral("CT-e"));
    auto* raiz = new QVBoxLayout(this);
    montaCabecalho(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // On a laptop's screen the pages scroll under the header.
    SSTab1->addTab(campos::Rolavel(montaPartes()), QStringLiteral("Remetente/Destinatário"));
    SSTab1->addTab(campos::Rolavel(montaServicos()), QStringLiteral("Serviços e Impostos"));
    SSTab1->addTab(campos::Rolavel(montaCarga()), QStringLiteral("Informações da Carga"));
    SSTab1->addTab(campos::Rolavel(montaCobranca()), QStringLiteral("Cobrança"));
    SSTab1->setEnabled(false);

    auto* cab = new QGridLayout;
    campos::Poe(cab, 0, 0, QStringLiteral("Serie"), txtSerie);
    campos::Poe(cab, 0, 1, QStringLiteral("CT-e No"), txtCtenr);
    campos::Poe(cab, 0, 2, QStringLiteral("Emissão"), txtdte);
    campos::Poe(cab, 0, 3, QStringLiteral("Tipo Serviço"), txtfpagto);
    campos::Poe(cab, 0, 4, QStringLiteral("CFOP"), txtcfop);
    campos::Poe(cab, 0, 5, QStringLiteral("Natureza da operação"), txtNatOp, 2);
    campos::Poe(cab, 1, 0, QStringLiteral("Chave de Acesso"), txtchave, 4);
    campos::Poe(cab, 1, 4, QStringLiteral("Finalidade EMS"), cboFinEms, 3);
    raiz->addLayout(cab);
    raiz->addWidget(SSTab1, 1);
    resize(1100, 720);

    setEnterAsTab(true);
    setEscCloses(true);
    setUpperCaseAll();
    connect(txtCtenr, &QLineEdit::editingFinished, this, [this] { txtCtenr_LostFocus(); });
    connect(cboFinEms, &QComboBox::currentIndexChanged, this, [this] { cboFinEms_Click(); });
    connect(cboReceb, &QComboBox::currentIndexChanged, this, [this] { cboReceb_Click(); });
    connect(txtcpfr, &QLineEdit::textChanged, this, [this] { txtcpfr_Change(); });
    connect(txtcfpd, &QLineEdit::textChanged, this, [this] { txtcfpd_Change(); });
    connect(txtCpfReceb, &QLineEdit::textChanged, this, [this] { txtCpfReceb_Change(); });
    connect(txtCpfToma, &QLineEdit::textChanged, this, [this] { txtCpfToma_Change(); });
    connect(txtcpfMot, &QLineEdit::textChanged, this, [this] { txtcpfMot_Change(); });
    connect(txtVR, &QLineEdit::editingFinished, this, [this] { txtVR_LostFocus(); });
    connect(txticms, &QLineEdit::editingFinished, this, [this] { txticms_LostFocus(); });
    connect(txtvCARGA, &QLineEdit::editingFinished, this, [this] { txtvCARGA_LostFocus(); });
    connect(txtObs, &QLineEdit::editingFinished, this, [this] { txtObs_LostFocus(); });
    for (QLineEdit* data : {txtdtentr, txtdtfrete})
        onLostFocus(data, [data] { campos::DataComBarras(data); });
    const std::pair<QPushButton*, void (frmCTe_EMSS::*)()> botoes[] = {
        {Command1, &frmCTe_EMSS::Command1_Click},   {Command2, &frmCTe_EMSS::Command2_Click},
        {Command3, &frmCTe_EMSS::Command3_Click},   {Command4, &frmCTe_EMSS::Command4_Click},
        {Command5, &frmCTe_EMSS::Command5_Click},   {Command6, &frmCTe_EMSS::Command6_Click},
        {Command7, &frmCTe_EMSS::Command7_Click},   {Command8, &frmCTe_EMSS::Command8_Click},
        {Command9, &frmCTe_EMSS::Command9_Click},   {Command10, &frmCTe_EMSS::Command10_Click},
        {Command11, &frmCTe_EMSS::Command11_Click}, {Command12, &frmCTe_EMSS::Command12_Click},
        {Command14, &frmCTe_EMSS::Command14_Click}, {Command15, &frmCTe_EMSS::Command15_Click},
        {Command16, &frmCTe_EMSS::Command16_Click}, {Command17, &frmCTe_EMSS::Command17_Click},
        {Command18, &frmCTe_EMSS::Command18_Click}, {Command20, &frmCTe_EMSS::Command20_Click},
        {Command22, &frmCTe_EMSS::Command22_Click},
    };
    for (const auto& [botao, acao] : botoes)
        connect(botao, &QPushButton::clicked, this, [this, acao = acao] { (this->*acao)(); });
    const std::pair<produtos::GradeLista*, void (frmCTe_EMSS::*)()> grades[] = {
        {DBGrid1, &frmCTe_EMSS::DBGrid1_DblClick}, {DBGrid2, &frmCTe_EMSS::DBGrid2_DblClick},
        {DBGrid3, &frmCTe_EMSS::DBGrid3_DblClick}, {DBGrid4, &frmCTe_EMSS::DBGrid4_DblClick},
        {DBGrid5, &frmCTe_EMSS::DBGrid5_DblClick}, {DBGrid6, &frmCTe_EMSS::DBGrid6_DblClick},
        {DBGrid7, &frmCTe_EMSS::DBGrid7_DblClick},
    };
    for (const auto& [grade, acao] : grades)
        connect(grade, &QTableWidget::cellDoubleClicked, this, [this, acao = acao] { (this->*acao)(); });
}

frmCTe_EMSS::~frmCTe_EMSS() = default;

void frmCTe_EMSS::montaCabecalho(QWidget* pai)
{
    txtSerie = Caixa(pai, "txtSerie", 3);
    txtCtenr = Caixa(pai, "txtCtenr", 10);
    txtdte = campos::Data(pai, "txtdte");
    txtfpagto = fiscal::ListaOpcoes(pai, {QStringLiteral("0 - Normal"), QStringLiteral("1 - SubContratação")});
    txtfpagto->setObjectName(QStringLiteral("txtfpagto"));
    txtcfop = Caixa(pai, "txtcfop", 4);
    txtNatOp = Caixa(pai, "txtNatOp", 30);
    txtchave = Caixa(pai, "txtchave", 44);
    cboFinEms = fiscal::ListaOpcoes(pai, {QStringLiteral("0 - CTe Normal"), QStringLiteral("1 - CTe Compl.Valores"),
                                          QStringLiteral("3 - CTe Anulação Valores")});
    cboFinEms->setObjectName(QStringLiteral("cboFinEms"));
    for (QComboBox* c : {txtfpagto, cboFinEms})
        c->setCurrentIndex(-1);
}

QString frmCTe_EMSS::serie() const { return txtSerie->text().trimmed(); }
QString frmCTe_EMSS::numero() const { return txtCtenr->text().trimmed(); }
db::DatabasePtr frmCTe_EMSS::dados() const { return saida::BancoDados(); }
bool frmCTe_EMSS::Carregado() const { return SSTab1->isEnabled(); }

double frmCTe_EMSS::valor(const QLineEdit* campo) const
{
    return saida::ValorTexto(campo->text());
}

void frmCTe_EMSS::Form_Load()
{
    // Only an issue asked from this window counts.
    Var.EmissaoSolicitada = QStringLiteral("N");
    txtCobICMS->setCurrentIndex(1);
    Label34->setText(Var.PastaEnvio + QStringLiteral("\r\n") + Var.PastaRetorno);
    SSTab1->setCurrentIndex(0);
    try {
        auto rs = dados()->OpenRecordset(QStringLiteral("select * from empresa"));
        for (; !rs.Eof(); rs.MoveNext()) {
            txtrntrc_emit->setText(rs["ies"].toString());
            // Code and name are columns of their own, each with its blanks left around it.
            CidadeEmpresa = rs["CDcid"].toString().trimmed() + rs["cidade"].toString().trimmed();
            UFEmpresa = rs["cdUF"].toString().trimmed() + rs["uf"].toString().trimmed();
        }
        cte::BancoCte();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    // The opener hands the CT-e over; it is loaded as when the number field is left.
    txtSerie->setText(Var.SerieDocumento);
    txtCtenr->setText(Var.NumeroDocumento);
    if (!numero().isEmpty())
        txtCtenr_LostFocus();
}

void frmCTe_EMSS::ResultadoEmissao()
{
    // The outcome is read once, right after the issue window: values an earlier window
    // left behind never mark this CT-e, and a failure is told once.
    if (Var.EmissaoSolicitada.toString() != QStringLiteral("S"))
        return;
    Var.EmissaoSolicitada = QStringLiteral("N");
    Var.ProcessoConcluido.clear();
    // The issue window recorded what the authority's protocol says: the owner is asked, whatever
    // the window last read (an authorisation recorded by any road is never told as a refusal).
    try {
        if (cte::EstadoDoConhecimento(*cte::BancoCte(), serie(), numero()) != cte::Estado::Autorizado) {
            dlg::MsgBox(QStringLiteral("Cte não autorizado!"), dlg::vbInformation, dlg::kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    Unload();
}

void frmCTe_EMSS::Form_KeyDown(QKeyEvent* e)
{
    static const std::pair<int, void (frmCTe_EMSS::*)()> teclas[] = {
        {Qt::Key_F1, &frmCTe_EMSS::Command20_Click}, {Qt::Key_F2, &frmCTe_EMSS::Command1_Click},
        {Qt::Key_F3, &frmCTe_EMSS::Command2_Click},  {Qt::Key_F4, &frmCTe_EMSS::Command3_Click},
        {Qt::Key_F5, &frmCTe_EMSS::Command4_Click},  {Qt::Key_F6, &frmCTe_EMSS::Command5_Click},
        {Qt::Key_F7, &frmCTe_EMSS::Command6_Click},  {Qt::Key_F8, &frmCTe_EMSS::Command8_Click},
        {Qt::Key_F9, &frmCTe_EMSS::Command12_Click}, {Qt::Key_F11, &frmCTe_EMSS::Command11_Click},
        {Qt::Key_F12, &frmCTe_EMSS::Command16_Click},
    };
    for (const auto& [tecla, acao] : teclas) {
        if (e->key() == tecla) {
            e->accept();
            (this->*acao)();
            return;
        }
    }
}

void frmCTe_EMSS::txtCtenr_LostFocus()
{
    if (carregando_)
        return;
    carregando_ = true;
    std::optional<QVariantMap> linha;
    try {
        linha = cte::LeCte(*cte::BancoCte(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        carregando_ = false;
        return;
    }
    if (linha) {
        const QVariantMap& r = *linha;
        auto texto = [&](const char* c) { return r.value(QString::fromLatin1(c)).toString(); };
        auto poe = [&](QLineEdit* campo, const char* c) {
            if (!r.value(QString::fromLatin1(c)).isNull() && r.contains(QString::fromLatin1(c)))
                campo->setText(texto(c));
        };
        auto moeda = [&](QLineEdit* campo, const char* c) {
            const QVariant v = r.value(QString::fromLatin1(c));
            if (v.isValid() && !v.isNull())
                campo->setText(vb::Format(v.toDouble(), QStringLiteral("Currency")));
        };
        txtCpfToma->setText(texto("cpftoma"));
        EscolhePorCodigo(cboReceb, r.value("tpreceb"), true);
        EscolhePorCodigo(cboFinEms, r.value("finems"), false);
        poe(txtcpfMot, "cpfmot");
        const QDate dte = r.value("dte").toDate();
        if (dte.isValid())
            txtdte->setDate(dte);
        poe(txtchave, "chave");
        EscolhePorCodigo(txtfpagto, r.value("fpagto"), true);
        poe(txtcfop, "cfop");
        poe(txtNatOp, "natop");
        poe(txtNmCidEms, "nmcidems");
        moeda(txtVrOut, "vrout");
        poe(txtUFCidEMS, "ufcidems");
        poe(txtNmCidIni, "nmcidini");
        poe(txtUFCidINI, "ufcidini");
        poe(txtNmCidFim, "nmcidfim");
        poe(txtUfCidFim, "ufcidfim");
        poe(txtcpfr, "cpfrem");
        poe(txtcfpd, "cpfdest");
        poe(txtcst, "cst");
        if (r.value("icms").isValid() && !r.value("icms").isNull())
            txticms->setText(vb::CStr(r.value("icms")));
        moeda(txtvricms, "vricms");
        EscolhePorCodigo(txtnmresp, r.value("nmresp"), true);
        poe(txtnmseg, "nmseg");
        poe(txtnrap, "noap");
        poe(txtnoav, "noav");
        moeda(txtvrav, "vrav");
        poe(txtdtfrete, "dtfrete");
        EscolhePorCodigo(txtlot, r.value("lota"), true);
        poe(txtciot, "ciot");
        poe(txtObs, "obscte");
        const std::pair<QLineEdit*, const char*> receb[] = {
            {txtCpfReceb, "cpfreceb"},       {txtRGReceb, "rgreceb"},         {txtNmReceb, "nmreceb"},
            {txtRuaReceb, "ruareceb"},       {txtNrReceb, "nrreceb"},         {txtComplReceb, "complreceb"},
            {txtBairroReceb, "bairroreceb"}, {txtCepReceb, "cepreceb"},       {txtCidadeReceb, "cidadereceb"},
            {txtUFReceb, "ufreceb"},         {txtIbgeReceb, "codmunreceb"},
        };
        for (const auto& [campo, coluna] : receb)
            poe(campo, coluna);
    } else {
        limpaCte();
    }
    vinculaGrades();
    icmsPorFora_.reset();
    CalculaTotaisFrete();
    SSTab1->setEnabled(true);
    carregando_ = false;
}

void frmCTe_EMSS::limpaCte()
{
    for (QLineEdit* c : {txtCpfToma, txtObs, txtdtfrete, txtvrav, txtcpfMot, txtciot, txtcst, txticms, txtvricms,
                         txtVrOut, txtchave, txtnmseg, txtnrap, txtnoav, txtcfop})
        c->clear();
    for (QComboBox* c : {cboReceb, cboFinEms, txtlot, txtfpagto})
        c->setCurrentIndex(0);
    txtnmresp->setCurrentIndex(4);
    txtdte->setDate(clk::Date());
    txtNatOp->setText(QStringLiteral("PRESTACAO DE SERVICO"));
    txtNmCidEms->setText(CidadeEmpresa);
    txtUFCidEMS->setText(UFEmpresa.mid(2, 2) + UFEmpresa.left(2));
    for (QLineEdit* c : {txtNmCidIni, txtUFCidINI, txtNmCidFim, txtUfCidFim, txtcpfr, txtcfpd, txtCpfReceb,
                         txtRGReceb, txtNmReceb, txtRuaReceb, txtNrReceb, txtComplReceb, txtBairroReceb, txtCepReceb,
                         txtCidadeReceb, txtUFReceb, txtIbgeReceb})
        c->clear();
}

void frmCTe_EMSS::vinculaGrades()
{
    for (auto* g : {grade1_.get(), grade2_.get(), grade3_.get(), grade4_.get(), grade5_.get(), grade6_.get(),
                    grade7_.get()})
        g->Vincula(serie(), numero());
}

bool frmCTe_EMSS::cteFechado()
{
    QString motivo;
    try {
        motivo = cte::MotivoCteFechado(*cte::BancoCte(), serie(), numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return true;  // what cannot be read is not written over
    }
    transporte::AvisaDesfechosTardios();
    if (motivo.isEmpty())
        return false;
    dlg::MsgBox(motivo, dlg::vbCritical, dlg::kAtencao);
    return true;
}

bool frmCTe_EMSS::removeLinha(mdfe::GradeFilhos& grade, const QString& pergunta)
{
    if (!grade.Vinculada() || grade.grade()->linhaAtual() < 0)
        return false;
    if (!pergunta.isEmpty() &&
        dlg::MsgBox(pergunta, dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2, dlg::kAtencao) != dlg::vbYes)
        return false;
    if (cteFechado())
        return false;
    const bool removida = grade.RemoveAtual();
    grade.Mostra();
    return removida;
}

void frmCTe_EMSS::DBGrid1_DblClick()
{
    if (grade1_->grade()->linhaAtual() < 0)
        return;
    removeLinha(*grade1_, QStringLiteral("Confirma o cancelamento do item selecionado?"));
    CalculaTotaisFrete();
    txtDsFrete->setFocus();
}

void frmCTe_EMSS::DBGrid2_DblClick()
{
    if (grade2_->grade()->linhaAtual() < 0)
        return;
    removeLinha(*grade2_, QStringLiteral("Confirma o cancelamento do item selecionado?"));
    txtvCARGA->setFocus();
}

void frmCTe_EMSS::DBGrid3_DblClick()
{
    if (grade3_->grade()->linhaAtual() < 0)
        return;
    removeLinha(*grade3_, QStringLiteral("Confirma o cancelamento do item selecionado?"));
    txtchavenfe->setFocus();
}

void frmCTe_EMSS::DBGrid4_DblClick()
{
    if (grade4_->grade()->linhaAtual() < 0)
        return;
    removeLinha(*grade4_, QStringLiteral("confirma o cancelamento do item selecionado?"));
    txtIDVeiculo->setFocus();
}

void frmCTe_EMSS::DBGrid5_DblClick() { removeLinha(*grade5_, {}); }

void frmCTe_EMSS::DBGrid6_DblClick() { removeLinha(*grade6_, QStringLiteral("Confirma a exclusão?")); }

void frmCTe_EMSS::DBGrid7_DblClick() { removeLinha(*grade7_, QStringLiteral("Confirma o estorno o item selecionado?")); }
