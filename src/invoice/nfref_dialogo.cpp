#include "invoice/nfref_dialogo.h"

#include "invoice/controle_dados.h"
#include "invoice/frmsaida.h"
#include "invoice/impostos_item.h"
#include "invoice/referencias.h"
#include "invoice/totais_nota.h"
#include "nfe/acoes_nfe.h"
#include "nfe/regras_pedido.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace saida {

nfe::NotaReferenciando NotaParaReferencia(frmsaida* nota, const QStringList& cfopsAVir)
{
    nfe::NotaReferenciando r;
    r.tpNF = QStringLiteral("1");
    r.cfops = cfopsAVir;
    r.quando.tpAmb = nfe::AmbienteConfigurado();
    if (!nota) {
        r.quando.dia = clk::Date();
        return r;
    }
    r.quando.dia = nota->txtdte->date();
    r.quando.uf = vb::Trim(nota->txtufemite->text());
    r.finNFe = vb::Left(nota->txtemis->currentText(), 1);
    try {
        db::Recordset rs = BancoDados()->OpenRecordset(
            QStringLiteral("select cfop from nf_corpo where serie = ? and nfnr = ? order by NrItemNF"),
            {nota->txtSerie->text(), nota->txtnfnr->text()});
        for (; !rs.Eof(); rs.MoveNext())
            r.cfops << vb::Trim(rs["cfop"].toString());
    } catch (const db::DbError&) {
        // No items to read: the invoice is taken as the exit it is by default.
    }
    // A CFOP of 1, 2 or 3 is an entry's (Convênio s/nº de 1970, Tabela de CFOP).
    for (const QString& c : r.cfops)
        if (!c.isEmpty() && c[0] >= u'1' && c[0] <= u'3')
            r.tpNF = QStringLiteral("0");
    return r;
}

QString RecusaReferenciaNaData(frmsaida* nota, const QString& tag)
{
    int regra = 0;
    const QString recusa = nfe::RecusaReferenciaProibida(tag, NotaParaReferencia(nota).quando, &regra);
    return recusa.isEmpty() ? recusa : nfe::ComRegra(recusa, regra);
}

bool DialogoReferencia::ReferenciaRecusada(const QString& tag)
{
    const QString recusa = RecusaReferenciaNaData(nota(), tag);
    if (recusa.isEmpty())
        return false;
    dlg::MsgBox(recusa, dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
    return true;
}

DialogoReferencia::DialogoReferencia(QWidget* parent) : Form(parent)
{
    auto* raiz = new QVBoxLayout(this);
    campos_ = new QGridLayout;
    raiz->addLayout(campos_);
    Command1 = new QPushButton(QStringLiteral("Salvar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    h->addWidget(Command1);
    raiz->addLayout(h);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    resize(640, 420);
    setEnterAsTab();
    setEscCloses();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
}

void DialogoReferencia::adicionaCampo(const QString& rotulo, QWidget* campo)
{
    auto* l = new QLabel(rotulo, this);
    l->setBuddy(campo);
    campos_->addWidget(l, linha_, 0);
    campos_->addWidget(campo, linha_, 1);
    ++linha_;
}

void DialogoReferencia::defineGrade(const std::vector<produtos::ColunaLista>& colunas)
{
    DBGrid1->defineColunas(colunas);
}

void DialogoReferencia::criaFunRural()
{
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")});
    Combo1->setCurrentIndex(-1);
    txtpercen = new QLineEdit(this);
    txtpercen->setObjectName(QStringLiteral("txtpercen"));
    adicionaCampo(QStringLiteral("FunRural?"), Combo1);
    adicionaCampo(QStringLiteral("Percentual?"), txtpercen);
}

frmsaida* DialogoReferencia::nota() const
{
    if (auto* w = qobject_cast<frmsaida*>(parentWidget()))
        return w;
    return Forms::find<frmsaida>();
}

QString DialogoReferencia::serieNota() const
{
    frmsaida* w = nota();
    return w ? w->txtSerie->text() : QString();
}

QString DialogoReferencia::numeroNota() const
{
    frmsaida* w = nota();
    return w ? w->txtnfnr->text() : QString();
}

void DialogoReferencia::Form_Load()
{
    if (Combo1)
        PropoeFunRural();
    CarregaLista();
}

void DialogoReferencia::CarregaLista()
{
    try {
        QVariantList p{serieNota(), numeroNota()};
        p += modelos();
        Data1 = BancoDados()->OpenRecordset(
            QStringLiteral("select *, rowid as rid from nfref where serienf = ? and nrnf = ? and ") +
                condicaoModelo(),
            p);
        DBGrid1->Preenche(Data1);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
}

bool DialogoReferencia::Grava(const QVariantMap& colunas)
{
    // The invoice may have been handed over since this window opened.
    if (nfe::EdicaoRecusada(BancoDados(), serieNota(), numeroNota()))
        return false;
    try {
        const QString vazio;
        QVariantMap linha{{"nrnf", numeroNota()}, {"serienf", serieNota()}, {"Chave", vazio},
                          {"uf", vazio},          {"dt", vazio},           {"cpf", vazio},
                          {"serie", vazio},       {"nf", vazio},           {"modelo", vazio},
                          {"inscest", vazio},     {"nrecf", vazio},        {"nrcoo", vazio}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            linha[it.key()] = it.value();
        db::Recordset rs = BancoDados()->OpenRecordset(QStringLiteral("select * from nfref where 0 = 1"));
        rs.AddNew();
        for (auto it = linha.begin(); it != linha.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
        return false;
    }
    CarregaLista();
    RetaxaItens();
    return true;
}

void DialogoReferencia::RetaxaItens() { RetaxaPelasReferencias(nota()); }

void RetaxaPelasReferencias(frmsaida* nota)
{
    if (!nota)
        return;
    const QString serie = nota->txtSerie->text(), numero = nota->txtnfnr->text();
    QStringList avisos;
    int itens = 0;
    try {
        auto banco = BancoDados();
        db::Transaction t(banco);
        itens = RecalculaItensDaNota(*banco, serie, numero, &avisos);
        if (itens > 0)
            totais::GravaTotaisNota(*banco, serie, numero);
        t.Commit();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    if (itens > 0)
        nota->CalculaTotais();
    if (!avisos.isEmpty())
        dlg::MsgBox(avisos.join(QStringLiteral("\n\n")), dlg::vbInformation, QStringLiteral("Atenção"));
}

void DialogoReferencia::DBGrid1_DblClick()
{
    const int r = DBGrid1->linhaAtual();
    if (r < 0)
        return;
    const QVariant rid = DBGrid1->chave(r);
    if (nfe::EdicaoRecusada(BancoDados(), serieNota(), numeroNota()))
        return;
    try {
        BancoDados()->Execute(QStringLiteral("delete from nfref where rowid = ?"), {rid});
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! ") + e.message(), dlg::vbCritical, QStringLiteral("Atenção"));
    }
    CarregaLista();
    RetaxaItens();
}

void DialogoReferencia::PropoeFunRural()
{
    std::optional<QString> linha;
    if (fs::FileExists(settings::PathIn(Var.PastaDados, QStringLiteral("pFunRural.txt"))))
        linha = settings::LastLine(Var.PastaDados, QStringLiteral("pFunRural.txt")).value_or(QString());

    QString finalidade;
    QStringList cfops;
    if (!dialogoProdutor()) {
        frmsaida* w = nota();
        finalidade = w ? w->txtemis->currentText() : QString();
        // The product items of the invoice, in item order.
        if (linha && vb::Left(finalidade, 1) == QLatin1String("1")) {
            try {
                db::Recordset rs = BancoDados()->OpenRecordset(
                    QStringLiteral("select cfop from nf_corpo where serie = ? and nfnr = ? and tipoprod = 'P' "
                                   "order by NrItemNF"),
                    {serieNota(), numeroNota()});
                while (!rs.Eof()) {
                    cfops << rs["cfop"].toString();
                    rs.MoveNext();
                }
            } catch (const db::DbError&) {
                // No items to look at: no resale purchase found.
            }
        }
    }
    const PropostaFunRural p = saida::PropoeFunRural(linha, dialogoProdutor(), finalidade, cfops);
    if (p.beep)
        dlg::Beep();
    if (!p.altera)
        return;
    txtpercen->setText(p.percentual);
    Combo1->setCurrentIndex(Combo1->findText(p.escolha));
}

void DialogoReferencia::EscreveFunRural()
{
    frmsaida* w = nota();
    if (!w)
        return;
    QString frase;
    if (vb::Left(Combo1->currentText(), 1) == QLatin1String("1"))
        frase = FraseFunRural(txtpercen->text(), w->txtvrtlprodf->text());
    // Only the FunRural sentence changes: a message the clerk typed stays.
    w->txtmsg2->setPlainText(MensagemComFunRural(w->txtmsg2->toPlainText(), frase));
}

}  // namespace saida
