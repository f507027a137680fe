#include "reports/frmhistoriconfs.h"

#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/frmBuscaCliDetal.h"
#include "registers/gradeproduto.h"
#include "registers/relclientes.h"
#include "reports/historico_nfs.h"
#include "reports/relatorio_janela.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace {

const char* const kFiltros[] = {
    "0 = Nenhum",
    "1 = N.F. Confirmada",
    "2 = N.F. Cancelada",
    "3 = Por CFOP",
    "4 = Por Cliente",
    "5 = Somente Venda",
    "6 = Resumo por CFOP",
    "7 = N.F. Somente Entrada (Todas)",
    "8 = N.F. Somente Saída (Todas)",
    "9 = N.F. Todas Multiplos Clientes",
    "A = N.F. Todas Por Municipio",
    "B = Resumo de NFs com ICMS ST",
    "C = Resumo Faturado Monofásico",
    "D = Resumo Faturado por Mês",
    "E = Resumo Meio Pagamento",
};

const QString kAtencao = QStringLiteral("ATENÇÃO");

using relatorio::Ampulheta;

QFont Fixa() { return relatorio::FonteFixa(); }

}  // namespace

frmhistoriconfs::frmhistoriconfs(QWidget* parent) : Form(parent)
{
    setObjectName("frmhistoriconfs");
    setWindowTitle(QStringLiteral("Histórico de NF Emitidas"));

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setFont(Fixa());
    for (const char* f : kFiltros)
        Combo1->addItem(QString::fromUtf8(f));
    Combo1->setCurrentIndex(-1);
    Combo2 = new QComboBox(this);
    Combo2->setObjectName("Combo2");
    Combo2->setEditable(true);
    Combo2->setFont(Fixa());
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Combo2->setMinimumContentsLength(40);
    Command5 = new QPushButton(QStringLiteral("F2 Clientes"), this);
    Command5->setObjectName("Command5");
    Command5->setFont(QFont(QStringLiteral("Arial Narrow")));
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = new QPushButton(QStringLiteral("Processar"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Imprimir"), this);
    Command2->setObjectName("Command2");

    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(Fixa());
    List1->setUniformItemSizes(true);
    lblGrade = new QLabel(QStringLiteral("Itens da N.F. Selecionada - Duplo Clique Fecha a Grad"), this);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({
        {"cdpro", "Cod.Interno"},
        {"cdbarra", "Cod.Prod."},
        {"dspro", QStringLiteral("Descrição")},
        {"cf", "CF"},
        {"un", "UN"},
        {"cfop", "CFOP"},
        {"qtde", "Qtde"},
        {"vru", "Vr Unit.", "Currency"},
        {"vrt", "Vr Total", "Currency"},
        {"icms", "ICMS"},
        {"ipi", "IPI"},
        {"iss", "ISS"},
    });

    Frame1 = new QGroupBox(QStringLiteral("Selecione um ou mais destinatários"), this);
    Frame1->setObjectName("Frame1");
    List2 = new QListWidget(Frame1);
    List2->setObjectName("List2");
    List2->setFont(Fixa());
    List2->setSelectionMode(QAbstractItemView::MultiSelection);
    Label4 = new QLabel(QStringLiteral("Filtro Pelo CFOP"), Frame1);
    txtcfop = new QLineEdit(Frame1);
    txtcfop->setObjectName("txtcfop");
    txtcfop->setMaxLength(4);
    Command3 = new QPushButton(QStringLiteral("Confirmar"), Frame1);
    Command3->setObjectName("Command3");
    Command4 = new QPushButton(QStringLiteral("Cancelar"), Frame1);
    Command4->setObjectName("Command4");
    auto* quadro = new QVBoxLayout(Frame1);
    quadro->addWidget(List2, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(Label4);
    rodape->addWidget(txtcfop);
    rodape->addStretch(1);
    rodape->addWidget(Command3);
    rodape->addWidget(Command4);
    quadro->addLayout(rodape);

    auto* filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Tipo do Filtro"), this));
    filtro->addWidget(Combo1);
    filtro->addWidget(new QLabel(QStringLiteral("Conteúdo"), this));
    filtro->addWidget(Combo2, 1);
    filtro->addWidget(Command5);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período"), this));
    periodo->addWidget(txtdti);
    periodo->addWidget(txtdtf);
    periodo->addStretch(1);
    periodo->addWidget(Command1);
    periodo->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(filtro);
    raiz->addLayout(periodo);
    raiz->addWidget(Frame1, 2);
    raiz->addWidget(List1, 3);
    raiz->addWidget(lblGrade);
    raiz->addWidget(DBGrid1, 2);
    resize(1000, 640);

    for (QPushButton* b : {Command1, Command2, Command3, Command4, Command5})
        b->setAutoDefault(false);
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1_DblClick(); });
    setEnterAsTab();
    setEscCloses();
}

void frmhistoriconfs::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    Command5->setVisible(false);
    Frame1->setVisible(false);
    DBGrid1->setVisible(false);
    lblGrade->setVisible(false);
}

void frmhistoriconfs::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        Command5_Click();
    }
}

QString frmhistoriconfs::Codigo() const
{
    return Combo1->currentText().left(1);
}

void frmhistoriconfs::Combo1_Click()
{
    Command5->setVisible(false);
    const QString c = Codigo();
    if (c == u"0" || c == u"1" || c == u"2" || c == u"E") {
        Combo2->clear();
        Combo2->clearEditText();
    } else if (c == u"3" || c == u"4" || c == u"5") {
        if (c != u"3")
            Command5->setVisible(true);
        try {
            PreencheConteudo(c);
        } catch (const db::DbError& e) {
            dlg::MsgBox(e.message(), dlg::vbExclamation, kAtencao);
        }
    }
}

void frmhistoriconfs::PreencheConteudo(const QString& codigo)
{
    Combo2->clear();
    if (codigo == u"3") {
        db::Recordset rs = db::OpenDatabase(settings::CaminhoDados())
                               ->OpenRecordset(QStringLiteral("select cfop, natop from cfops order by cfop"));
        for (; !rs.Eof(); rs.MoveNext())
            Combo2->addItem(rs["cfop"].toString() + u'|' + rs["natop"].toString());
    } else {
        // The customers of the sibling database when this installation keeps them there.
        const QString irma = Var.UsaBaseExterna == u"S" ? frmBuscaCliDetal::BaseIrma() : QString();
        db::Recordset rs =
            irma.isEmpty()
                ? db::OpenDatabase(settings::CaminhoDados())
                      ->OpenRecordset(QStringLiteral("select nmcli, cpf from clientes where tipo = ? order by nmcli"),
                                      {QStringLiteral("C")})
                : db::OpenSource(irma)->OpenRecordset(
                      QStringLiteral("select nomecli, cpf from clientes order by nomecli"));
        for (; !rs.Eof(); rs.MoveNext())
            Combo2->addItem(frmBuscaCliDetal::TextoEscolha(rs[irma.isEmpty() ? "nmcli" : "nomecli"].toString(),
                                                           rs["cpf"].toString()));
    }
    Combo2->setCurrentIndex(-1);
    Combo2->clearEditText();
}

QString frmhistoriconfs::PerguntaVariante(const QString& prompt, const QString& titulo)
{
    for (;;) {
        const std::optional<QString> r = dlg::InputBoxEx(prompt, titulo);
        if (!r)
            return {};
        if (*r == u"0" || *r == u"1")
            return *r;
    }
}

void frmhistoriconfs::Mostra(const QStringList& linhas)
{
    List1->setUpdatesEnabled(false);
    List1->addItems(linhas);
    List1->setUpdatesEnabled(true);
}

void frmhistoriconfs::Command1_Click()
{
    const QString c = Codigo();
    if (c.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Escolha o tipo do filtro."), dlg::vbExclamation, kAtencao);
        Combo1->setFocus();
        return;
    }
    List1->clear();
    try {
        Processa(c);
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas fiscais.\r\n") + e.message(),
                    dlg::vbExclamation, kAtencao);
    }
}

void frmhistoriconfs::Processa(const QString& c)
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const histnfs::Periodo p{txtdti->date(), txtdtf->date()};
    const QChar codigo = c.at(0);
    if (c == u"C") {
        if (!janelas::Abre(QStringLiteral("frmRel_Monofasico")))
            dlg::MsgBox(QStringLiteral("O resumo do faturamento monofásico não está disponível."),
                        dlg::vbInformation, kAtencao);
        return;
    }
    if (c == u"9" || c == u"A") {
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        const QStringList linhas =
            c == u"9" ? histnfs::CarregaListaClientes(*banco) : histnfs::CarregaListaMunicipios(*banco);
        List2->clear();
        List2->addItems(linhas);
        txtcfop->clear();
        Frame1->setVisible(true);
        List2->setFocus();
        return;
    }

    QString variante;
    if (c == u"3")
        variante = PerguntaVariante(QStringLiteral("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - RESUMIDO\r\n1 - DETALHADO"),
                                    QStringLiteral("FILTRA POR CFOP"));
    else if (c == u"5")
        variante = PerguntaVariante(QStringLiteral("0 - DETALHADO\r\n1 - SIMPLIFICADO"),
                                    QStringLiteral("ESCOLHA UMA OPÇÃO"));
    if ((c == u"3" || c == u"5") && variante.isEmpty())
        return;

    const QTime inicio = clk::Now().time();
    QStringList linhas;
    {
        Ampulheta ampulheta;
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        switch (codigo.unicode()) {
        case u'3':
            linhas = histnfs::ListaPorCfop(*banco, p, variante == u"1", Combo2->currentText());
            break;
        case u'5':
            linhas = histnfs::ListaVendasPorDestinatario(*banco, p, variante == u"1", Combo2->currentText());
            break;
        case u'6':
            SentidoNotas = QStringLiteral("T");
            linhas = histnfs::ResumoPorCfop(*banco, p, u'T');
            break;
        case u'7':
        case u'8':
            SentidoNotas = codigo == u'7' ? QStringLiteral("E") : QStringLiteral("S");
            linhas = histnfs::ListaNotasEntradaSaida(*banco, p, codigo);
            break;
        case u'D':
            linhas = histnfs::ResumoFaturadoPorMes(*banco, p);
            break;
        case u'E':
            linhas = histnfs::ResumoMeioPagamento(*banco, p);
            break;
        default:
            linhas = histnfs::ListaPeriodo(*banco, codigo, p, Combo2->currentText());
        }
        Mostra(linhas);
    }

    if (c == u"7" || c == u"8") {
        const QString fim = vb::Format(QVariant(clk::Now().time()), QStringLiteral("Long Time"));
        dlg::MsgBox(QStringLiteral("Concluído!\r\nIniciado:") + vb::Format(QVariant(inicio), QStringLiteral("Long Time")) +
                        QStringLiteral(" Terminado:") + fim,
                    dlg::vbInformation, QStringLiteral("Atenção"));
    } else if (c == u"D") {
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, QStringLiteral("Atenção"));
    } else if (c != u"5" && c != u"6" && c != u"E") {
        dlg::MsgBox(QStringLiteral("Concluído!"), dlg::vbInformation, kAtencao);
    }
}

void frmhistoriconfs::Command3_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    QStringList escolhidos;
    for (int i = 0; i < List2->count(); ++i)
        if (List2->item(i)->isSelected())
            escolhidos << List2->item(i)->text();
    const histnfs::Periodo p{txtdti->date(), txtdtf->date()};
    List1->clear();
    try {
        Ampulheta ampulheta;
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        Mostra(Codigo() == u"9" ? histnfs::ListaNotasPorClientes(*banco, p, escolhidos)
                                : histnfs::ListaNotasPorMunicipio(*banco, p, escolhidos));
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro! Não foi possível ler as notas fiscais.\r\n") + e.message(),
                    dlg::vbExclamation, kAtencao);
    }
    List1->setFocus();
    Frame1->setVisible(false);
}

void frmhistoriconfs::Command4_Click()
{
    Combo1->setFocus();
    Frame1->setVisible(false);
}

void frmhistoriconfs::Command5_Click()
{
    if (Command5->isHidden())
        return;
    frmBuscaCliDetal w(this);
    w.destino = Combo2;
    dlg::ShowModal(&w);
}

void frmhistoriconfs::Command2_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    const QStringList linhas = relatorio::Linhas(List1);
    histnfs::CabecalhoRelatorio cab;
    cab.titulo = relclientes::TituloPrincipal();
    cab.filtro = Combo1->currentText();
    cab.conteudo = Combo2->currentText();
    cab.periodo = {txtdti->date(), txtdtf->date()};
    cab.impresso = clk::Now();
    const QString texto = Var.PastaPrograma + QStringLiteral("relatorio.txt");
    QString erro;
    if (!histnfs::EscreveRelatorio(linhas, cab, texto, &erro)) {
        dlg::MsgBox(QStringLiteral("Não foi possível gravar o arquivo ") + texto + QStringLiteral("\r\n") + erro,
                    dlg::vbExclamation, kAtencao);
        return;
    }
    Var.CaminhoArquivo = texto;
    Var.CaminhoArquivoSaida = Var.PastaPrograma + QStringLiteral("relatorio.pdf");
    gerapdf::MostraAssistente(2);
}

void frmhistoriconfs::List1_DblClick()
{
    QListWidgetItem* item = List1->currentItem();
    if (!item)
        return;
    const histnfs::NotaDaLinha nota = histnfs::NotaDaLinhaDoCodigo(Codigo().isEmpty() ? QChar() : Codigo().at(0),
                                                                   item->text());
    try {
        db::Recordset rs = db::OpenDatabase(settings::CaminhoDados())
                               ->OpenRecordset(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ?"
                                                              " order by rowid"),
                                               {nota.nfnr, nota.serie});
        DBGrid1->Preenche(rs);
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message(), dlg::vbExclamation, kAtencao);
        return;
    }
    lblGrade->setVisible(true);
    DBGrid1->setVisible(true);
}

void frmhistoriconfs::DBGrid1_DblClick()
{
    List1->setFocus();
    DBGrid1->setVisible(false);
    lblGrade->setVisible(false);
}
