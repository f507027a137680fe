#include "registers/frmCadNCMono.h"

#include "platform/dialogs.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "platform/vb.h"
#include "registers/ncm_produtos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using dlg::kAtencao;

int Pergunta(const QString& texto)
{
    return dlg::MsgBox(texto, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao);
}

}  // namespace

namespace ncmmono {

PisCofins LePisMono()
{
    PisCofins v;
    const auto linha = settings::LastLine(Var.PastaDados, QStringLiteral("PisMono.txt"));
    if (!linha)
        return v;
    const QStringList c = linha->split(u'|');
    v.cstPis = c.value(0);
    v.aliqPis = c.value(1);
    v.cstCofins = c.value(2);
    v.aliqCofins = c.value(3);
    return v;
}

bool GravaPisMono(const PisCofins& v)
{
    const QString linha = QStringList{v.cstPis.trimmed(), v.aliqPis.trimmed(), v.cstCofins.trimmed(),
                                      v.aliqCofins.trimmed()}
                              .join(u'|');
    return text::WriteAllLines(settings::PathIn(Var.PastaDados, QStringLiteral("PisMono.txt")), {linha}, true);
}

std::optional<QString> CodigoNcm(const QString& linha)
{
    const QString t = linha.trimmed();
    QString digitos;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= u'0' && c <= u'9')
            digitos += c;
        else if (c != u'.' || i == 0 || i + 1 == t.size() || t.at(i - 1) == u'.')
            return std::nullopt;
        if (digitos.size() > 8)
            return std::nullopt;
    }
    if (digitos.size() < 2)
        return std::nullopt;
    return digitos;
}

std::optional<QStringList> LeCodigos(const QString& caminho, int* repetidos, QString* erro)
{
    const auto linhas = text::ReadAllLines(caminho, text::LineEnds::CrOrLf, erro);
    if (!linhas)
        return std::nullopt;
    // A file cut in its last line would replace the list by a part of it.
    const bool vazio =
        std::all_of(linhas->cbegin(), linhas->cend(), [](const QString& l) { return l.trimmed().isEmpty(); });
    if (!vazio && !fiscal::LeTabelaInteira(caminho, erro, QStringLiteral("A lista atual foi mantida.")))
        return std::nullopt;
    QStringList codigos;
    QSet<QString> vistos;
    int rep = 0;
    for (qsizetype i = 0; i < linhas->size(); ++i) {
        const QString& l = linhas->at(i);
        if (l.trimmed().isEmpty())
            continue;  // an empty code would select every product in the push
        // Products are chosen by prefix: a line of a report or a word taken as a code would
        // give the regime to products it never meant.
        const auto c = CodigoNcm(l);
        if (!c) {
            if (erro) {
                QString mostrada = l.trimmed();
                if (mostrada.size() > 40)
                    mostrada = mostrada.left(40) + QStringLiteral("...");
                *erro = QStringLiteral("A linha %1 do arquivo %2 não é um código de NCM: \"%3\".\r"
                                       "A lista atual foi mantida.")
                            .arg(i + 1)
                            .arg(caminho, mostrada);
            }
            return std::nullopt;
        }
        if (vistos.contains(*c)) {
            ++rep;
            continue;
        }
        vistos.insert(*c);
        codigos << *c;
    }
    if (repetidos)
        *repetidos = rep;
    return codigos;
}

}  // namespace ncmmono

frmCadNCMono::frmCadNCMono(QWidget* parent) : Form(parent)
{
    setWindowTitle(QStringLiteral("Cadastro de NCMs Monofásicos"));
    txtncm = new QLineEdit(this);
    txtncm->setMaxLength(8);
    Command1 = new QPushButton(QStringLiteral("Salvar NCM"), this);
    txtcstpis = new QLineEdit(this);
    txtcstpis->setMaxLength(2);
    txtAliqPis = new QLineEdit(this);
    txtcstcf = new QLineEdit(this);
    txtcstcf->setMaxLength(2);
    txtAliqCF = new QLineEdit(this);
    Command5 = new QPushButton(QStringLiteral("Salvar PIS/Cofins"), this);
    Command2 = new QPushButton(QStringLiteral("Excluir NCM"), this);
    Command3 = new QPushButton(QStringLiteral("Importar TXT"), this);
    Command4 = new QPushButton(QStringLiteral("Atualizar Cadastro"), this);
    Frame1 = new QGroupBox(QStringLiteral("NCMs CADASTRADOS E ATIVOS"), this);
    DBGrid1 = new fiscal::GradeFiscal(Frame1);
    DBGrid1->defineColunas({{"ncm", "NCM", false}});
    auto* lf = new QVBoxLayout(Frame1);
    lf->addWidget(DBGrid1);
    barra = new QProgressBar(this);
    barra->hide();

    auto* campos = new QGridLayout;
    fiscal::PoeCampo(campos, 0, 0, "NCM", txtncm);
    campos->addWidget(Command1, 1, 1);
    auto* rotPis = new QLabel(QStringLiteral("CST PIS ALIQ PIS"), this);
    campos->addWidget(rotPis, 2, 0, 1, 2);
    campos->addWidget(txtcstpis, 3, 0);
    campos->addWidget(txtAliqPis, 3, 1);
    auto* rotCf = new QLabel(QStringLiteral("CST CF ALIQ CF"), this);
    campos->addWidget(rotCf, 4, 0, 1, 2);
    campos->addWidget(txtcstcf, 5, 0);
    campos->addWidget(txtAliqCF, 5, 1);
    campos->addWidget(Command5, 6, 0, 1, 2);
    campos->addWidget(Command2, 7, 0, 1, 2);
    campos->addWidget(Command3, 8, 0, 1, 2);
    campos->addWidget(Command4, 9, 0, 1, 2);
    campos->setRowStretch(10, 1);
    auto* corpo = new QHBoxLayout;
    corpo->addLayout(campos);
    corpo->addWidget(Frame1, 1);
    auto* principal = new QVBoxLayout(this);
    principal->addLayout(corpo, 1);
    principal->addWidget(barra);
    resize(620, 460);

    for (QWidget* w : {static_cast<QWidget*>(txtncm), static_cast<QWidget*>(Command1),
                       static_cast<QWidget*>(txtcstpis), static_cast<QWidget*>(txtAliqPis),
                       static_cast<QWidget*>(txtcstcf), static_cast<QWidget*>(txtAliqCF),
                       static_cast<QWidget*>(Command5), static_cast<QWidget*>(Command2),
                       static_cast<QWidget*>(Command3), static_cast<QWidget*>(Command4)})
        w->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(txtncm, Command1);
    setTabOrder(Command1, txtcstpis);
    setTabOrder(txtcstpis, txtAliqPis);
    setTabOrder(txtAliqPis, txtcstcf);
    setTabOrder(txtcstcf, txtAliqCF);
    setTabOrder(txtAliqCF, Command5);
    setTabOrder(Command5, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setEnterAsTab();
    setEscCloses();
    markFocusAll();

    Command2->setEnabled(false);
    onLostFocus(txtncm, [this] { txtncm_LostFocus(); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) { aoMudarLinha(linha); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

void frmCadNCMono::Form_Load()
{
    const ncmmono::PisCofins v = ncmmono::LePisMono();
    txtcstpis->setText(v.cstPis);
    txtAliqPis->setText(v.aliqPis);
    txtcstcf->setText(v.cstCofins);
    txtAliqCF->setText(v.aliqCofins);
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
        reabreLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        Unload();
    }
}

void frmCadNCMono::Form_Unload(bool& cancel)
{
    if (ocupado_) {
        cancel = true;
        return;
    }
    Data1.Close();
}

void frmCadNCMono::reabreLista()
{
    Data1 = db_->OpenRecordset(QStringLiteral("select *, rowid as rid from NcmMono order by ncm"));
    DBGrid1->blockSignals(true);
    DBGrid1->Preenche(Data1);
    DBGrid1->setCurrentCell(-1, -1);
    DBGrid1->blockSignals(false);
    atual_ = -1;
}

void frmCadNCMono::aoMudarLinha(int linha)
{
    atual_ = linha >= 0 ? DBGrid1->chave(linha) : -1;
}

void frmCadNCMono::ocupado(bool sim)
{
    ocupado_ = sim;
    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
        b->setEnabled(!sim);
    if (!sim)
        Command2->setEnabled(false);
    barra->setVisible(sim);
}

void frmCadNCMono::txtncm_LostFocus()
{
    const int linha = DBGrid1->linhaCom(QStringLiteral("ncm"), txtncm->text().trimmed());
    if (linha >= 0 && !txtncm->text().trimmed().isEmpty()) {
        DBGrid1->setCurrentCell(linha, 0);
        atual_ = DBGrid1->chave(linha);
        Command2->setEnabled(true);
    } else {
        Command2->setEnabled(false);
    }
}

void frmCadNCMono::Command1_Click()
{
    // Spaces around a code would keep it from matching any product.
    const QString codigo = txtncm->text().trimmed();
    if (codigo.isEmpty()) {
        // An empty code would select every product in the push.
        dlg::MsgBox(QStringLiteral("Informe o NCM!"), dlg::vbOKOnly + dlg::vbInformation, kAtencao);
        txtncm->setFocus();
        return;
    }
    try {
        const bool existe = db_->Scalar(QStringLiteral("select count(*) from NcmMono where ncm = ?"), {codigo}).toInt() > 0;
        if (existe)
            dlg::Beep();
        else
            db_->Execute(QStringLiteral("insert into NcmMono (ncm) values (?)"), {codigo});
        txtncm->clear();
        reabreLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    txtncm->setFocus();
}

void frmCadNCMono::Command2_Click()
{
    if (Pergunta(QStringLiteral("Confirma a exclusão do ncm?")) == dlg::vbYes && atual_ >= 0) {
        try {
            db_->Execute(QStringLiteral("delete from NcmMono where rowid = ?"), {atual_});
        } catch (const std::exception& e) {
            fiscal::MostraErro(e);
        }
    }
    try {
        reabreLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    Command2->setEnabled(false);
    txtncm->clear();
    txtncm->setFocus();
}

void frmCadNCMono::Command3_Click()
{
    const QString arquivo = dlg::GetOpenFileName(QStringLiteral("Importar TXT"));
    if (arquivo.isEmpty())
        return;  // no file chosen: the list stays as it is
    if (Pergunta(QStringLiteral("Confirma a importação do arquivo abaixo:\r\n") + arquivo) != dlg::vbYes)
        return;
    int repetidos = 0;
    QString erro;
    const auto codigos = ncmmono::LeCodigos(arquivo, &repetidos, &erro);
    if (!codigos) {
        fiscal::MostraErro(erro);
        return;
    }
    // The list is replaced by the file's codes: a file without any would only empty it.
    if (codigos->isEmpty()) {
        fiscal::MostraErro(QStringLiteral("O arquivo %1 não tem nenhum código de NCM. A lista atual foi mantida.")
                               .arg(arquivo));
        return;
    }
    ocupado(true);
    bool ok = true;
    try {
        Data1.Close();
        db::Transaction t(db_);
        db_->Execute(QStringLiteral("delete from NcmMono"));
        barra->setRange(0, int(codigos->size()));
        int n = 0;
        // Inside the write transaction the bar is painted but no event runs: no other window
        // writes through the connection meanwhile, and the file is held only while writing.
        for (const QString& c : *codigos) {
            db_->Execute(QStringLiteral("insert into NcmMono (ncm) values (?)"), {c});
            if (++n % 200 == 0) {
                barra->setValue(n);
                barra->repaint();
            }
        }
        t.Commit();
    } catch (const std::exception& e) {
        ok = false;
        fiscal::MostraErro(e);
    }
    for (int i = 0; ok && i < repetidos; ++i)
        dlg::Beep();
    ocupado(false);
    try {
        reabreLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    if (ok)
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbOKOnly + dlg::vbInformation, kAtencao);
}

void frmCadNCMono::Command4_Click()
{
    if (Pergunta(QStringLiteral("Confirma a operação?")) != dlg::vbYes)
        return;
    if (Pergunta(QStringLiteral(
            "NESTA OPERAÇÃO O SISTEMA IRÁ APENAS ATUALIZAR O CADASTRADO DOS PRODUTOS CUJO NCM SE ENCONTRA NO "
            "CADASTRADO DE MONOFÁSICO, CASO TEVE EXCLUSÃO DE NCM MONOFÁSICO E NECESSÁRIO CORRIGIR O CADASTRO DOS "
            "PRODUTOS QUE O NCM PERTENCE MANUALMENTE! DESEJA PROSSEGUIR?"))
        != dlg::vbYes)
        return;
    const auto cstPis = vb::NumeroDigitado(txtcstpis->text());
    const auto pis = vb::NumeroDigitado(txtAliqPis->text());
    const auto cstCf = vb::NumeroDigitado(txtcstcf->text());
    const auto cofins = vb::NumeroDigitado(txtAliqCF->text());
    // The four columns are numbers: a box without one would leave the products half written.
    if (!cstPis || !pis || !cstCf || !cofins) {
        dlg::MsgBox(QStringLiteral("Erro! dados incompletos!"), dlg::vbOKOnly + dlg::vbExclamation, kAtencao);
        return;
    }
    // "#0": the CST as a whole number ("04" -> 4).
    const ncmprod::Valores valores = {{"cstpis", double(qRound64(*cstPis))}, {"pis", *pis},
                                      {"cstcf", double(qRound64(*cstCf))}, {"cofins", *cofins}};
    ocupado(true);
    bool ok = true;
    int feitos = 0;
    try {
        QStringList codigos;
        for (auto rs = db_->OpenRecordset(QStringLiteral("select ncm from NcmMono order by ncm")); !rs.Eof(); rs.MoveNext())
            codigos << rs["ncm"].toString();
        barra->setRange(0, int(codigos.size()));
        // Each code's products in a transaction of their own, the window kept alive between
        // them: the same values written again do no harm, so a run that stops halfway is
        // finished by running it again.
        for (const QString& c : codigos) {
            if (!c.trimmed().isEmpty())  // an empty code would select every product
                ncmprod::Atualiza(db_, ncmprod::NcmComeca(c), valores);
            barra->setValue(++feitos);
            QCoreApplication::processEvents();
        }
    } catch (const std::exception& e) {
        ok = false;
        fiscal::MostraErro(e);
        if (feitos > 0)
            dlg::MsgBox(QStringLiteral("Os produtos de %1 NCM já foram atualizados. Repita a operação para "
                                       "atualizar os demais.")
                            .arg(feitos),
                        dlg::vbOKOnly + dlg::vbExclamation, kAtencao);
    }
    ocupado(false);
    try {
        reabreLista();
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
    }
    if (ok)
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbOKOnly + dlg::vbInformation, kAtencao);
}

void frmCadNCMono::Command5_Click()
{
    if (Pergunta(QStringLiteral("Confirma?")) != dlg::vbYes)
        return;
    if (!ncmmono::GravaPisMono({txtcstpis->text(), txtAliqPis->text(), txtcstcf->text(), txtAliqCF->text()}))
        fiscal::MostraErro(QStringLiteral("Não foi possível gravar PisMono.txt na pasta de dados."));
}
