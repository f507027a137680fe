// The controls of the invoice window and their layout.
#include "invoice/frmsaida.h"

#include "shell/estacao.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using campos::Caixa;

// Builds a combo and fills it in one call. Qt selects the first item when items go into an empty
// combo, so a filled list opens on index 0 (txtemis on "1 - Normal"), while a list made without
// items stays at index -1 until something fills it.
QComboBox* Lista(QWidget* pai, const char* nome, const QStringList& itens = {}, bool editavel = false)
{
    auto* c = new QComboBox(pai);
    // The object name is typed by hand at every call and matches the member that receives the
    // pointer. Nothing checks this, so rename both together; a lookup by object name would
    // otherwise miss the control.
    c->setObjectName(QString::fromLatin1(nome));
    // An editable combo keeps Qt's default insert policy, under which Enter adds typed text that
    // is not in the list as a new item. The current text of such a combo therefore need not be one
    // of the items loaded into it.
    c->setEditable(editavel);
    c->addItems(itens);
    return c;
}

using campos::Botao;

using campos::Data;

// Makes an empty grid. Its columns and the link to its record set come at the end of montaTela(),
// so a new grid needs an entry in both of those blocks as well as a call here.
produtos::GradeLista* Grade(QWidget* pai, const char* nome)
{
    auto* g = new produtos::GradeLista(pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

// Fields laid out in rows of label + field pairs.
class Grade2 {
public:
    // The grid layout is borrowed, not owned. The second argument is the row capacity in label +
    // field pairs, and each pair takes two grid columns, so 6 pairs span grid columns 0 to 11.
    explicit Grade2(QGridLayout* g, int pares) : g_(g), pares_(pares) {}
    // Places one pair at the cursor and moves the cursor right by largura pairs. The cursor knows
    // nothing of widgets put straight into the QGridLayout, so a caller that does so must keep
    // clear of the cells add() will use next.
    void add(const QString& rotulo, QWidget* w, int largura = 1)
    {
        // Wrapping happens before placing, not after. With 6 pairs per row, a sixth single pair
        // leaves col_ at 6 and linha_ on the full row; the next add() sees 6 + 1 > 6 and moves
        // down. A largura above pares_ would still be placed, and would run past the last column.
        if (col_ + largura > pares_) {
            ++linha_;
            col_ = 0;
        }
        // The label has no parent yet. It gets one when its layout belongs to a widget, which is
        // either at once or, for a layout still on its own, when addLayout() attaches it.
        auto* l = new QLabel(rotulo);
        l->setBuddy(w);
        g_->addWidget(l, linha_, col_ * 2);
        // The label uses the first of the largura * 2 columns and the field gets the rest. For the
        // access key, largura is 4 at pair 1: the label sits in column 2 and the field spans 4 * 2
        // - 1 = 7 columns, 3 to 9.
        g_->addWidget(w, linha_, col_ * 2 + 1, 1, largura * 2 - 1);
        col_ += largura;
    }
    // Ends the row early, so the next pair starts at the left edge. After a row that is exactly
    // full it still moves down just one row, because add() wraps late; called twice in a row it
    // leaves an empty row between.
    void quebra()
    {
        ++linha_;
        col_ = 0;
    }
    // Row of the last pair placed, or the fresh row after quebra(). Callers use it to put buttons
    // beside the current row, or with + 1 to put them below the last one.
    int linha() const { return linha_; }

private:
    // Not owned; the layout belongs to the widget or layout it is attached to, and the helper
    // lives just as long as the block that fills it.
    QGridLayout* g_;
    int pares_;
    int linha_ = 0;
    // Counted in pairs, not in grid columns; multiply by 2 for the column of the label.
    int col_ = 0;
};

}  // namespace

// montaTela() has to come first: it assigns the control pointers, which hold no widgets before it.
// Running it before the ligaEventos calls also means that the index changes combos emit while
// being filled happen before those calls have set anything up.
frmsaida::frmsaida(QWidget* parent) : Form(parent), idCertificado_(estacao::IdPedido())
{
    setObjectName(QStringLiteral("frmsaida"));
    setWindowTitle(QStringLiteral("Nota Fiscal de Saída"));
    montaTela();
    ligaEventosFrame();
    ligaEventosNumeracao();
    ligaEventosEstado();
    ligaEventosImpressao();
    ligaEventosItens();
    ligaEventosItemGravar();
    ligaEventosTotais();
    ligaEventosEspelho();
}

// The controls need no delete here. They are Qt children of the window or of its tab pages, and
// the QWidget base destructor deletes them, which happens after the members declared in this class
// are gone.
frmsaida::~frmsaida() = default;

void frmsaida::montaTela()
{
    // Installs the window's main column. The order of the add calls on raiz is the order on
    // screen: the two panels, the header, the button row, then the tabs.
    auto* raiz = new QVBoxLayout(this);

    // Start panel and waiting panel, over the header.
    Frame1 = new QGroupBox(QStringLiteral("Iniciar Digitação de Nota Fiscal"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    {
        auto* h = new QHBoxLayout(Frame1);
        Label1 = new QLabel(QStringLiteral("Informe a Série"), Frame1);
        Combo1 = Lista(Frame1, "Combo1");
        Combo1->setMinimumWidth(320);
        Text4 = Caixa(Frame1, "Text4");
        // Sits in the row but hidden. Qt layouts give a hidden widget no space, so showing it
        // makes Combo1 shrink to let it in.
        Text4->setVisible(false);
        Command11 = Botao(Frame1, "Command11", QStringLiteral("Iniciar"));
        Command12 = Botao(Frame1, "Command12", QStringLiteral("Fechar"));
        h->addWidget(Label1);
        h->addWidget(Combo1, 1);
        h->addWidget(Text4);
        h->addWidget(Command11);
        h->addWidget(Command12);
    }
    // Hidden explicitly, so showing the window does not bring it up; it needs its own
    // setVisible(true). It lives in the main column, so when shown it pushes the header down
    // instead of covering it. Frame3 works the same way.
    Frame1->setVisible(false);
    raiz->addWidget(Frame1);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    {
        auto* h = new QHBoxLayout(Frame3);
        Label11 = new QLabel(Frame3);
        Label11->setObjectName(QStringLiteral("Label11"));
        Label11->setText(QStringLiteral("Aguarde... Verificando o certificado digital..."));
        Label10 = new QLabel(Frame3);
        Label10->setObjectName(QStringLiteral("Label10"));
        h->addWidget(Label11, 1);
        h->addWidget(Label10);
    }
    Frame3->setVisible(false);
    raiz->addWidget(Frame3);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick per second. The timer is set up here but not started, and as a child of the window
    // it is deleted with it.
    Timer1->setInterval(1000);

    // Header.
    auto* cab = new QGroupBox(this);
    {
        auto* g = new QGridLayout(cab);
        Grade2 f(g, 6);
        txtSerie = Caixa(cab, "txtSerie");
        txtnfnr = Caixa(cab, "txtnfnr");
        txtdte = Data(cab, "txtdte");
        txtdts = Data(cab, "txtdts");
        txthr = Caixa(cab, "txthr");
        txthr->setMinimumWidth(60);
        txtform = Caixa(cab, "txtform");
        txtufemite = Caixa(cab, "txtufemite");
        txtchave = Caixa(cab, "txtchave");
        // Room for the 44 digits of an access key and no separators. setMaxLength() also cuts text
        // set by code, so a key written in groups of four (44 digits plus 10 spaces) would lose
        // its last 10 characters.
        txtchave->setMaxLength(44);
        Command30 = Botao(cab, "Command30", QStringLiteral("GERA CHAVE DE ACESSO"));
        // The items start at 1, so index and code differ by one: "4 - Devolução" is index 3. Code
        // that needs the number should read it from the text.
        txtemis = Lista(cab, "txtemis",
                        {QStringLiteral("1 - Normal"), QStringLiteral("2 - Complementar"),
                         QStringLiteral("3 - Ajuste"), QStringLiteral("4 - Devolução")});
        cboIdDest = Lista(cab, "cboIdDest",
                          {QStringLiteral("1 - Op.Interna"), QStringLiteral("2 - Op.Interestadual"),
                           QStringLiteral("3 - Op.Exterior")});
        txtpcons = Lista(cab, "txtpcons", {QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")});
        // The codes have a gap: "9 - Outros" is index 4, not 9. Keep the leading digit in the
        // text, since the position does not give the code.
        txtpatend = Lista(cab, "txtpatend",
                          {QStringLiteral("0 - Não se Aplica"), QStringLiteral("1 - Presencial"),
                           QStringLiteral("2 - Internet"), QStringLiteral("3 - Telefone"),
                           QStringLiteral("9 - Outros")});
        cboIntermed = Lista(cab, "cboIntermed",
                            {QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")});
        txtcnpjintermed = Caixa(cab, "txtcnpjintermed");
        // A CNPJ with its punctuation, 00.000.000/0000-00, is 14 digits plus 4 marks, which makes
        // 18 characters.
        txtcnpjintermed->setMaxLength(18);
        txtidintermed = Caixa(cab, "txtidintermed");
        txtidintermed->setMaxLength(60);
        txtNatOp = Caixa(cab, "txtNatOp");
        txtmsg2 = new QPlainTextEdit(cab);
        txtmsg2->setObjectName(QStringLiteral("txtmsg2"));
        txtmsg2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Without this the Tab key would insert a tab character into the message and keep the user
        // in the box instead of moving to the next control.
        txtmsg2->setTabChangesFocus(true);
        txtmsg2->setMaximumHeight(70);
        txtMsgPed = Caixa(cab, "txtMsgPed");
        Command10 = Botao(cab, "Command10", QStringLiteral("PESQUISA MSG"));
        txtlimite = Caixa(cab, "txtlimite");
        txtlimite->setReadOnly(true);
        txtlimite->setMinimumWidth(50);
        Text5 = Caixa(cab, "Text5");
        Text6 = Caixa(cab, "Text6");
        Text7 = Caixa(cab, "Text7");
        // These three belong to the header box but to no layout. Left visible they would be drawn
        // on top of each other in its corner, so one that is to be shown must first be given a
        // place in the grid.
        for (QLineEdit* t : {Text5, Text6, Text7})
            t->setVisible(false);

        f.add(QStringLiteral("Série"), txtSerie);
        f.add(QStringLiteral("Número"), txtnfnr);
        f.add(QStringLiteral("Emissão"), txtdte);
        f.add(QStringLiteral("Saída"), txtdts);
        f.add(QStringLiteral("Hora"), txthr);
        f.add(QStringLiteral("CRT"), txtform);
        f.add(QStringLiteral("UF Emitente"), txtufemite);
        f.add(QStringLiteral("Chave de Acesso"), txtchave, 4);
        // The row holds pairs 0 to 4 (UF takes one, the key four), which leaves columns 10 and 11
        // for the button. The quebra() after it is required: the cursor still counts pair 5 as
        // free, and a single-width field added next would land on the button.
        g->addWidget(Command30, f.linha(), 10, 1, 2);
        f.quebra();
        f.add(QStringLiteral("Finalidade"), txtemis);
        f.add(QStringLiteral("Destino"), cboIdDest);
        f.add(QStringLiteral("Cons. Final"), txtpcons);
        f.add(QStringLiteral("Presença"), txtpatend);
        f.add(QStringLiteral("Limite Itens"), txtlimite);
        f.quebra();
        f.add(QStringLiteral("Intermediador"), cboIntermed);
        f.add(QStringLiteral("CNPJ Intermediador"), txtcnpjintermed);
        f.add(QStringLiteral("Id. no Intermediador"), txtidintermed, 2);
        f.quebra();
        f.add(QStringLiteral("Natureza da Operação"), txtNatOp, 3);
        f.add(QStringLiteral("Msg. Pedido"), txtMsgPed, 2);
        // Same arrangement as the key button: 3 + 2 pairs fill columns 0 to 9 and the button takes
        // 10 and 11. The quebra() then opens a new row for the message, which uses the full 6
        // pairs, its field spanning columns 1 to 11.
        g->addWidget(Command10, f.linha(), 10, 1, 2);
        f.quebra();
        f.add(QStringLiteral("Mensagem"), txtmsg2, 6);
        raiz->addWidget(cab);
    }

    // Header buttons.
    {
        auto* h = new QHBoxLayout;
        Command2 = Botao(this, "Command2", QStringLiteral("F3 SALVAR"));
        Command21 = Botao(this, "Command21", QStringLiteral("F11 NOVA NOTA FISCAL"));
        Command20 = Botao(this, "Command20", QStringLiteral("F1 CADASTRA CFOP"));
        Command22 = Botao(this, "Command22", QStringLiteral("ABRIR CADESP"));
        Command19 = Botao(this, "Command19", QStringLiteral("F6 NOVO PRAZO"));
        Command15 = Botao(this, "Command15", QStringLiteral("F8 FATURAR PEDIDO"));
        Command26 = Botao(this, "Command26", QStringLiteral("IMPORTAR CFe / NFCe / KIT"));
        Command29 = Botao(this, "Command29", QStringLiteral("IMP. REQUISIÇÃO"));
        Command24 = Botao(this, "Command24", QStringLiteral("IMPORTAR ORDEM DE PRODUÇÃO"));
        Command23 = Botao(this, "Command23", QStringLiteral("VISUALIZAR NFe"));
        Command9 = Botao(this, "Command9", QStringLiteral("GERAR XML"));
        // These two buttons keep their place in the row built below but take no room while hidden,
        // so showing one later needs no layout work.
        Command9->setVisible(false);
        Command29->setVisible(false);
        for (QPushButton* b : {Command2, Command21, Command20, Command22, Command19, Command15,
                               Command26, Command29, Command24, Command23, Command9})
            h->addWidget(b);
        // The stretch takes the spare width, which keeps the buttons packed at the left at their
        // natural size.
        h->addStretch(1);
        raiz->addLayout(h);
    }

    // The order of the addTab() calls below fixes the page indexes, from 0 for the recipient to 5
    // for closing. A page inserted in between shifts the ones after it, so code that selects a tab
    // by number must change with it.
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // The tabs are the one item of the main column with a stretch factor, so extra window height
    // goes to them and not to the header.
    raiz->addWidget(SSTab1, 1);

    // Tab 0: recipient.
    {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        Grade2 f(g, 4);
        // By default Qt's Tab key follows the order in which controls are created, not where the
        // layout puts them. Here txtcomplemento is created after txtemail though it is shown
        // beside the street number, so moving a creation line changes keyboard order even when the
        // screen stays the same.
        txtCdCli = Caixa(p, "txtCdCli");
        txtNmCli = Caixa(p, "txtNmCli");
        txtcpfcli = Caixa(p, "txtcpfcli");
        txtruacli = Caixa(p, "txtruacli");
        txtnrcli = Caixa(p, "txtnrcli");
        txtbairrocli = Caixa(p, "txtbairrocli");
        txtcepcli = Caixa(p, "txtcepcli");
        txtcidadecli = Caixa(p, "txtcidadecli");
        txtufcli = Caixa(p, "txtufcli");
        txtfonecli = Caixa(p, "txtfonecli");
        campos::Fone(txtfonecli);
        txtrgcli = Caixa(p, "txtrgcli");
        txtemail = Caixa(p, "txtemail");
        txtcomplemento = Caixa(p, "txtcomplemento");
        txtufnfe = Caixa(p, "txtufnfe");
        txtcidadenfe = Caixa(p, "txtcidadenfe");
        txtpaisnfe = Caixa(p, "txtpaisnfe");
        cmdBuscaCli = Botao(p, "cmdBuscaCli", QStringLiteral("Pesquisar Cliente"));
        f.add(QStringLiteral("Código"), txtCdCli);
        // Row 0 is written out because the code field is the first pair: it fills columns 0 and 1
        // and the button takes column 2. The quebra() that follows keeps the name field from being
        // placed over it.
        g->addWidget(cmdBuscaCli, 0, 2);
        f.quebra();
        f.add(QStringLiteral("Nome"), txtNmCli, 3);
        f.add(QStringLiteral("CPF/CNPJ"), txtcpfcli);
        f.add(QStringLiteral("Endereço"), txtruacli, 2);
        f.add(QStringLiteral("Número"), txtnrcli);
        f.add(QStringLiteral("Complemento"), txtcomplemento);
        f.add(QStringLiteral("Bairro"), txtbairrocli);
        f.add(QStringLiteral("CEP"), txtcepcli);
        f.add(QStringLiteral("Cidade"), txtcidadecli);
        f.add(QStringLiteral("UF"), txtufcli);
        f.add(QStringLiteral("Telefone"), txtfonecli);
        f.add(QStringLiteral("RG/IE"), txtrgcli);
        f.add(QStringLiteral("E-mail"), txtemail, 2);
        f.add(QStringLiteral("Cód. UF"), txtufnfe);
        f.add(QStringLiteral("Cód. Município"), txtcidadenfe);
        f.add(QStringLiteral("Cód. País"), txtpaisnfe);
        // The last pairs are on row 5, so the empty row 6 takes the spare height and the fields
        // stay together at the top.
        g->setRowStretch(f.linha() + 1, 1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("Destinatário"));
    }

    // Tab 1: products.
    {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        // This grid starts without a widget, because the page's own layout is v. Its labels get
        // the page as parent when v->addLayout(g) runs; leaving that call out would leave them
        // without an owner or a place on screen.
        auto* g = new QGridLayout;
        Grade2 f(g, 6);
        txtCdPro = Caixa(p, "txtCdPro");
        txtDsPro = Caixa(p, "txtDsPro");
        txtcomplprod = Caixa(p, "txtcomplprod");
        txtunpro = Caixa(p, "txtunpro");
        txtcdgtin = Caixa(p, "txtcdgtin");
        txtcdgtin->setMinimumWidth(120);
        txtcdanp = Caixa(p, "txtcdanp");
        txtufanp = Caixa(p, "txtufanp");
        txtrbcicms = Caixa(p, "txtrbcicms");
        txtpFCP = Caixa(p, "txtpFCP");
        txtipi = Caixa(p, "txtipi");
        txtiva = Caixa(p, "txtiva");
        txtperibt = Caixa(p, "txtperibt");
        txtcstpis = Caixa(p, "txtcstpis");
        txtpis = Caixa(p, "txtpis");
        txtcstcf = Caixa(p, "txtcstcf");
        txtcofins = Caixa(p, "txtcofins");
        txtST = Caixa(p, "txtST");
        txtvru = Caixa(p, "txtvru");
        txtvrt = Caixa(p, "txtvrt");
        txtQtde = Caixa(p, "txtQtde");
        txtncm = Caixa(p, "txtncm");
        txtcest = Caixa(p, "txtcest");
        txticms = Caixa(p, "txticms");
        txtcfop = Caixa(p, "txtcfop");
        txtcalc = Caixa(p, "txtcalc");
        txtmovimenta = Caixa(p, "txtmovimenta");
        txtxNPed = Caixa(p, "txtxNPed");
        txtxnItPed = Caixa(p, "txtxnItPed");
        // The codes run from 0 to 8 without a gap, so here index and code agree. That holds just
        // as long as new items are appended in code order.
        Combo2 = Lista(p, "Combo2",
                       {QStringLiteral("0 - Nacional"), QStringLiteral("1 - Estrangeira - Importação direta"),
                        QStringLiteral("2 - Estrangeira - Adquirida no mercado interno"),
                        QStringLiteral("3 - Nacional - Conteúdo de importação superior a 40%"),
                        QStringLiteral("4 - Nacional - Processos produtivos básicos"),
                        QStringLiteral("5 - Nacional - Conteúdo de importação inferior ou igual a 40%"),
                        QStringLiteral("6 - Estrangeira - Importação direta, sem similar nacional"),
                        QStringLiteral("7 - Estrangeira - Mercado interno, sem similar nacional"),
                        QStringLiteral("8 - Nacional - Conteúdo de importação superior a 70%")});
        l_Genero = new QLabel(p);
        l_Genero->setObjectName(QStringLiteral("l_Genero"));
        Command16 = Botao(p, "Command16", QStringLiteral("F10 PESQUISA PRODUTOS"));
        cmdHstProduto = Botao(p, "cmdHstProduto", QStringLiteral("HST PRODUTO"));
        Command1 = Botao(p, "Command1", QStringLiteral("SALVAR"));

        f.add(QStringLiteral("Código do Produto"), txtCdPro);
        // The buttons take columns 2 to 5 of the first row by hand. Without the quebra() after
        // them, the description, 3 pairs wide, would still fit after the product code and would
        // cover both.
        g->addWidget(Command16, 0, 2, 1, 2);
        g->addWidget(cmdHstProduto, 0, 4, 1, 2);
        f.quebra();
        f.add(QStringLiteral("Descrição"), txtDsPro, 3);
        f.add(QStringLiteral("Complemento"), txtcomplprod, 2);
        f.add(QStringLiteral("Unidade"), txtunpro);
        f.add(QStringLiteral("GTIN"), txtcdgtin);
        f.add(QStringLiteral("NCM"), txtncm);
        f.add(QStringLiteral("CEST"), txtcest);
        f.add(QStringLiteral("Origem"), Combo2, 2);
        f.add(QStringLiteral("CFOP"), txtcfop);
        f.add(QStringLiteral("Cálculo"), txtcalc);
        f.add(QStringLiteral("Mov. Estoque"), txtmovimenta);
        f.add(QStringLiteral("CST/CSOSN"), txtST);
        f.add(QStringLiteral("% ICMS"), txticms);
        f.add(QStringLiteral("% Red. BC"), txtrbcicms);
        f.add(QStringLiteral("% FCP"), txtpFCP);
        f.add(QStringLiteral("% IPI"), txtipi);
        f.add(QStringLiteral("% IVA"), txtiva);
        f.add(QStringLiteral("% IBPT"), txtperibt);
        f.add(QStringLiteral("CST PIS"), txtcstpis);
        f.add(QStringLiteral("% PIS"), txtpis);
        f.add(QStringLiteral("CST COFINS"), txtcstcf);
        f.add(QStringLiteral("% COFINS"), txtcofins);
        f.add(QStringLiteral("Cód. ANP"), txtcdanp);
        f.add(QStringLiteral("UF ANP"), txtufanp);
        f.add(QStringLiteral("Quantidade"), txtQtde);
        f.add(QStringLiteral("Valor Unitário"), txtvru);
        f.add(QStringLiteral("Valor Total"), txtvrt);
        f.add(QStringLiteral("Pedido"), txtxNPed);
        f.add(QStringLiteral("Item Pedido"), txtxnItPed);
        // The pairs end on row 6, so the label and the save button share row 7, in columns 0 to 5
        // and 10 to 11. Further pairs must be added before these two lines; f does not know row 7
        // is taken.
        g->addWidget(l_Genero, f.linha() + 1, 0, 1, 6);
        g->addWidget(Command1, f.linha() + 1, 10, 1, 2);
        v->addLayout(g);

        auto* h = new QHBoxLayout;
        DBGrid1 = Grade(p, "DBGrid1");
        // The stretch factors 3, 1 and 1 count for visible items. With Frame2 and frmun hidden the
        // item grid has the whole width; with one of them shown it keeps about three quarters,
        // with both about three fifths.
        h->addWidget(DBGrid1, 3);
        Frame2 = new QGroupBox(p);
        Frame2->setObjectName(QStringLiteral("Frame2"));
        {
            auto* fv = new QVBoxLayout(Frame2);
            List1 = new QListWidget(Frame2);
            List1->setObjectName(QStringLiteral("List1"));
            fv->addWidget(List1);
        }
        Frame2->setVisible(false);
        h->addWidget(Frame2, 1);
        frmun = new QGroupBox(QStringLiteral("UN Disp."), p);
        frmun->setObjectName(QStringLiteral("frmun"));
        {
            auto* fv = new QVBoxLayout(frmun);
            DBGrid5 = Grade(frmun, "DBGrid5");
            fv->addWidget(DBGrid5);
        }
        frmun->setVisible(false);
        h->addWidget(frmun, 1);
        v->addLayout(h, 1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("Produtos"));
    }

    // Tab 2: services.
    {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        auto* g = new QGridLayout;
        Grade2 f(g, 5);
        txtcdsrv = Caixa(p, "txtcdsrv");
        // Editable and created empty: the service can be typed, and the list has to be filled from
        // elsewhere. txtcdtra on the carrier tab is made the same way.
        txtdssrv = Lista(p, "txtdssrv", {}, true);
        txtcfopsrv = Caixa(p, "txtcfopsrv");
        txtcalcimp = Caixa(p, "txtcalcimp");
        txtiss = Caixa(p, "txtiss");
        txtqtdesrv = Caixa(p, "txtqtdesrv");
        txtvrusrv = Caixa(p, "txtvrusrv");
        txtunsrv = Caixa(p, "txtunsrv");
        txtibt = Caixa(p, "txtibt");
        txtvdesc = Caixa(p, "txtvdesc");
        Text1 = Caixa(p, "Text1");
        Text2 = Caixa(p, "Text2");
        Text3 = Caixa(p, "Text3");
        txtexiss = Lista(p, "txtexiss",
                         {QStringLiteral("1 - Exigível"), QStringLiteral("2 - Não incidência"),
                          QStringLiteral("3 - Isenção"), QStringLiteral("4 - Exportação"),
                          QStringLiteral("5 - Imunidade"),
                          QStringLiteral("6 - Exigibilidade Suspensa por Decisão Judicial"),
                          QStringLiteral("7 - Exigibilidade Suspensa por Processo Administrativo")});
        // Here "no" is code 2, unlike the 0/1 lists in the header, so the yes/no lists cannot
        // share one conversion.
        txtincfisc = Lista(p, "txtincfisc", {QStringLiteral("1 - Sim"), QStringLiteral("2 - Não")});
        Command4 = Botao(p, "Command4", QStringLiteral("SALVAR"));
        f.add(QStringLiteral("Código"), txtcdsrv);
        f.add(QStringLiteral("Serviço"), txtdssrv, 3);
        f.add(QStringLiteral("CFOP"), txtcfopsrv);
        f.add(QStringLiteral("Calc. ISS"), txtcalcimp);
        f.add(QStringLiteral("% ISS"), txtiss);
        f.add(QStringLiteral("Unidade"), txtunsrv);
        f.add(QStringLiteral("Quantidade"), txtqtdesrv);
        f.add(QStringLiteral("Valor Unitário"), txtvrusrv);
        f.add(QStringLiteral("% IBPT"), txtibt);
        f.add(QStringLiteral("Desconto"), txtvdesc);
        f.add(QStringLiteral("Lista Serviço"), Text1);
        f.add(QStringLiteral("% PIS"), Text2);
        f.add(QStringLiteral("% COFINS"), Text3);
        f.add(QStringLiteral("Exigibilidade ISS"), txtexiss, 2);
        f.add(QStringLiteral("Incentivo Fiscal"), txtincfisc);
        // The pairs end on row 3, so this lands on row 4. With 5 pairs per row the last two grid
        // columns are 8 and 9.
        g->addWidget(Command4, f.linha() + 1, 8, 1, 2);
        v->addLayout(g);
        DBGrid2 = Grade(p, "DBGrid2");
        v->addWidget(DBGrid2, 1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("Serviços"));
    }

    // Tab 3: carrier, volumes and totals.
    {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        auto* tr = new QGroupBox(QStringLiteral("Transportador / Volumes"), p);
        auto* g = new QGridLayout(tr);
        Grade2 f(g, 4);
        txtcdtra = Lista(tr, "txtcdtra", {}, true);
        txtcpftra = Caixa(tr, "txtcpftra");
        txtruatra = Caixa(tr, "txtruatra");
        txtcidadetra = Caixa(tr, "txtcidadetra");
        txtuftra = Caixa(tr, "txtuftra");
        txtrgtra = Caixa(tr, "txtrgtra");
        txtPlaca = Caixa(tr, "txtPlaca");
        txtUFPlaca = Caixa(tr, "txtUFPlaca");
        txtplacareb = Caixa(tr, "txtplacareb");
        txtufreb = Caixa(tr, "txtufreb");
        // Another list with a gap: "9 - Sem Frete" is index 5. The number has to come from the
        // text, not from the index.
        txtfrete = Lista(tr, "txtfrete",
                         {QStringLiteral("0 - Remetente CIF"), QStringLiteral("1 - Destinatario FOB"),
                          QStringLiteral("2 - Terceiros"), QStringLiteral("3 - Próprio Remetente"),
                          QStringLiteral("4 - Próprio Destinatário"), QStringLiteral("9 - Sem Frete")});
        txtqtdev = Caixa(tr, "txtqtdev");
        txtespecie = Caixa(tr, "txtespecie");
        txtmarca = Caixa(tr, "txtmarca");
        txtnumero = Caixa(tr, "txtnumero");
        txtpl = Caixa(tr, "txtpl");
        txtpb = Caixa(tr, "txtpb");
        txtvrfrete = Caixa(tr, "txtvrfrete");
        f.add(QStringLiteral("Transportador"), txtcdtra, 2);
        f.add(QStringLiteral("CPF/CNPJ"), txtcpftra);
        f.add(QStringLiteral("IE"), txtrgtra);
        f.add(QStringLiteral("Endereço"), txtruatra, 2);
        f.add(QStringLiteral("Cidade"), txtcidadetra);
        f.add(QStringLiteral("UF"), txtuftra);
        f.add(QStringLiteral("Placa"), txtPlaca);
        f.add(QStringLiteral("UF Placa"), txtUFPlaca);
        f.add(QStringLiteral("Placa Reboque"), txtplacareb);
        f.add(QStringLiteral("UF Reboque"), txtufreb);
        f.add(QStringLiteral("Frete por Conta"), txtfrete, 2);
        f.add(QStringLiteral("Valor Frete"), txtvrfrete);
        f.add(QStringLiteral("Quantidade"), txtqtdev);
        f.add(QStringLiteral("Espécie"), txtespecie);
        f.add(QStringLiteral("Marca"), txtmarca);
        f.add(QStringLiteral("Numeração"), txtnumero);
        f.add(QStringLiteral("Peso Líquido"), txtpl);
        f.add(QStringLiteral("Peso Bruto"), txtpb);
        v->addWidget(tr);

        auto* tot = new QGroupBox(QStringLiteral("Totais"), p);
        auto* gt = new QGridLayout(tot);
        Grade2 t(gt, 5);
        txtlitemprod = Caixa(tot, "txtlitemprod");
        txtlqtdeprod = Caixa(tot, "txtlqtdeprod");
        txtvrtlprod = Caixa(tot, "txtvrtlprod");
        txtbcicms = Caixa(tot, "txtbcicms");
        txtvricms = Caixa(tot, "txtvricms");
        txtbcicmsst = Caixa(tot, "txtbcicmsst");
        txtvricmsst = Caixa(tot, "txtvricmsst");
        txtvripi = Caixa(tot, "txtvripi");
        txtoutrasdesp = Caixa(tot, "txtoutrasdesp");
        txtvrdesc = Caixa(tot, "txtvrdesc");
        txtvrtlsrv = Caixa(tot, "txtvrtlsrv");
        txtvrtlsrvf = Caixa(tot, "txtvrtlsrvf");
        txtvriss = Caixa(tot, "txtvriss");
        txtvpis = Caixa(tot, "txtvpis");
        txtvcofins = Caixa(tot, "txtvcofins");
        txtvrseg = Caixa(tot, "txtvrseg");
        txtvrf = Caixa(tot, "txtvrf");
        txtvrtlprodf = Caixa(tot, "txtvrtlprodf");
        txtVrNF = Caixa(tot, "txtVrNF");
        txtvrfatura = Caixa(tot, "txtvrfatura");
        // Locks 17 of the 20 totals against typing; code can still write them with setText().
        // Other expenses, discount and insurance stay open for input. The freight shown here,
        // txtvrf, is locked, while txtvrfrete in the carrier box above is the one that accepts
        // typing.
        for (QLineEdit* c : {txtlitemprod, txtlqtdeprod, txtvrtlprod, txtbcicms, txtvricms,
                             txtbcicmsst, txtvricmsst, txtvripi, txtvrtlsrv, txtvrtlsrvf, txtvriss,
                             txtvpis, txtvcofins, txtvrf, txtvrtlprodf, txtVrNF, txtvrfatura})
            c->setReadOnly(true);
        t.add(QStringLiteral("Itens"), txtlitemprod);
        t.add(QStringLiteral("Qtde. Produtos"), txtlqtdeprod);
        t.add(QStringLiteral("Total Produtos"), txtvrtlprod);
        t.add(QStringLiteral("Total Serviços"), txtvrtlsrv);
        t.add(QStringLiteral("Total Itens"), txtvrtlprodf);
        t.add(QStringLiteral("Base ICMS"), txtbcicms);
        t.add(QStringLiteral("Valor ICMS"), txtvricms);
        t.add(QStringLiteral("Base ICMS ST"), txtbcicmsst);
        t.add(QStringLiteral("Valor ICMS ST"), txtvricmsst);
        t.add(QStringLiteral("Valor IPI"), txtvripi);
        t.add(QStringLiteral("Outras Despesas"), txtoutrasdesp);
        t.add(QStringLiteral("Desconto"), txtvrdesc);
        t.add(QStringLiteral("Seguro"), txtvrseg);
        t.add(QStringLiteral("Frete"), txtvrf);
        t.add(QStringLiteral("Serviços (Total)"), txtvrtlsrvf);
        t.add(QStringLiteral("Valor ISS"), txtvriss);
        t.add(QStringLiteral("Valor PIS"), txtvpis);
        t.add(QStringLiteral("Valor COFINS"), txtvcofins);
        t.add(QStringLiteral("Valor da Nota"), txtVrNF);
        t.add(QStringLiteral("Valor a Faturar"), txtvrfatura);
        v->addWidget(tot);
        auto* h = new QHBoxLayout;
        Command18 = Botao(p, "Command18", QStringLiteral("F7 DESCONTO"));
        Command5 = Botao(p, "Command5", QStringLiteral("SALVAR DADOS"));
        h->addStretch(1);
        h->addWidget(Command18);
        h->addWidget(Command5);
        v->addLayout(h);
        v->addStretch(1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("Transportador/Imp"));
    }

    // Tab 4: referenced documents.
    {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        auto* h = new QHBoxLayout;
        Combo3 = Lista(p, "Combo3",
                       {QStringLiteral("0 - Nota Fiscal Eletrônica"),
                        QStringLiteral("1 - Nota Fiscal Modelo 1 ou 1A"),
                        QStringLiteral("2 - Nota Fiscal de Produtor"), QStringLiteral("3 - Cupom Fiscal")});
        Command13 = Botao(p, "Command13", QStringLiteral("Digitar Documento"));
        h->addWidget(Combo3, 1);
        h->addWidget(Command13);
        v->addLayout(h);
        DBGrid4 = Grade(p, "DBGrid4");
        v->addWidget(DBGrid4, 1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("NF Referênciada"));
    }

    // Tab 5: closing (instalments, payment means, final save).
    {
        auto* p = new QWidget;
        auto* g = new QGridLayout(p);
        txtfp = Lista(p, "txtfp");
        // The codes jump from 05 to 10 and from 19 to 90, so "10-Vale Alimentação" is index 5 and
        // "90-Sem Pagamento" is index 15. The two leading digits carry the code, and items are
        // written with no space before the dash, unlike the other lists.
        cboMeioPagto = Lista(p, "cboMeioPagto",
                             {QStringLiteral("01-Dinheiro"), QStringLiteral("02-Cheque"),
                              QStringLiteral("03-Cartão Crédito"), QStringLiteral("04-Cartão Débito"),
                              QStringLiteral("05-Crédito Loja"), QStringLiteral("10-Vale Alimentação"),
                              QStringLiteral("11-Vale Refeição"), QStringLiteral("12-Vale Presente"),
                              QStringLiteral("13-Vale Combustivel"), QStringLiteral("14-Duplicata Mercantil"),
                              QStringLiteral("15-Boleto Bancário"), QStringLiteral("16-Depósito Bancário"),
                              QStringLiteral("17-PIX"), QStringLiteral("18-TED"),
                              QStringLiteral("19-Crédito Virtual"), QStringLiteral("90-Sem Pagamento")});
        txtVrMP = Caixa(p, "txtVrMP");
        Command7 = Botao(p, "Command7", QStringLiteral("SALVAR MEIO PAGTO"));
        txtVrBol = Caixa(p, "txtVrBol");
        // Blocks typing but not setText(), so the instalment total can still be shown from code.
        txtVrBol->setReadOnly(true);
        Command6 = Botao(p, "Command6", QStringLiteral("SALVAR NOTA FISCAL"));
        DBGrid3 = Grade(p, "DBGrid3");
        DBGrid7 = Grade(p, "DBGrid7");
        DBGrid6 = Grade(p, "DBGrid6");
        g->addWidget(new QLabel(QStringLiteral("Forma de Pagamento")), 0, 0);
        g->addWidget(txtfp, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Total Parcelas")), 0, 2);
        g->addWidget(txtVrBol, 0, 3);
        g->addWidget(DBGrid3, 1, 0, 1, 4);
        g->addWidget(new QLabel(QStringLiteral("Meio de Pagamento")), 2, 0);
        g->addWidget(cboMeioPagto, 2, 1);
        g->addWidget(txtVrMP, 2, 2);
        g->addWidget(Command7, 2, 3);
        g->addWidget(DBGrid7, 3, 0, 1, 4);
        g->addWidget(new QLabel(QStringLiteral("Pedidos Faturados")), 4, 0);
        g->addWidget(DBGrid6, 5, 0, 1, 4);
        g->addWidget(Command6, 6, 3);
        // Rows 1 and 3, the instalments and the payment means, share the spare height equally. The
        // grid of invoiced orders on row 5 has no stretch and stays near its preferred height.
        g->setRowStretch(1, 1);
        g->setRowStretch(3, 1);
        SSTab1->addTab(campos::Rolavel(p), QStringLiteral("Encerrramento"));
    }

    // The grids show their record sets.
    DBGrid1->defineColunas({{"NrItemNF", "ITEM", "#0", 6}, {"cdbarra", "CÓDIGO", {}, 14},
                            {"dspro", "DESCRIÇÃO", {}, 34}, {"un", "UN", {}, 5},
                            {"cfop", "CFOP", {}, 6}, {"st", "CST", {}, 5},
                            {"qtde", "QTDE", "#,##0.0000", 9}, {"vru", "VR. UNIT.", "#,##0.00####", 10},
                            {"vrt", "VR. TOTAL", "#,##0.00", 10}});
    // Each entry gives the record set's field, the heading, a display format and a width figure;
    // {} leaves the format empty. The width figures add up to 100 here and in the lists below, and
    // to 99 for DBGrid1, so a new column should take its share from the others.
    DBGrid2->defineColunas({{"cdbarra", "CÓDIGO", {}, 12}, {"dspro", "SERVIÇO", {}, 40},
                            {"cfop", "CFOP", {}, 8}, {"qtde", "QTDE", "#,##0.00", 10},
                            {"vru", "VR. UNIT.", "#,##0.00", 12}, {"vrt", "VR. TOTAL", "#,##0.00", 12},
                            {"vriss", "ISS", "#,##0.00", 6}});
    DBGrid3->defineColunas({{"fatnr", "FATURA", {}, 30}, {"dtv", "VENCIMENTO", "dd/mm/yyyy", 35},
                            {"valor", "VALOR", "#,##0.00", 35}});
    DBGrid4->defineColunas({{"modelo", "MODELO", {}, 10}, {"Chave", "CHAVE", {}, 45},
                            {"nf", "NÚMERO", {}, 15}, {"serie", "SÉRIE", {}, 10},
                            {"uf", "UF", {}, 8}, {"dt", "DATA", "dd/mm/yyyy", 12}});
    DBGrid5->defineColunas({{"un", "UN", {}, 50}, {"qtde", "QTDE", "#,##0.000", 50}});
    DBGrid6->defineColunas({{"nrped", "PEDIDO", {}, 30}, {"nmcli", "CLIENTE", {}, 50},
                            {"vrped", "VALOR", "#,##0.00", 20}});
    DBGrid7->defineColunas({{"cdmp", "CÓD.", {}, 15}, {"dsmp", "MEIO DE PAGAMENTO", {}, 55},
                            {"vrmp", "VALOR", "#,##0.00", 30}});
    // Ties each record set to the grid that shows it, after the columns are defined, so that a
    // fill finds them in place. The numbers do not run in step (Data13 feeds DBGrid4, Data22 feeds
    // DBGrid7), so check the pair before changing one. The lambdas capture this and read the grid
    // pointer when called, so they must not be called once the window is gone.
    Data7.grade = [this](db::Recordset& rs) { DBGrid1->Preenche(rs); };
    Data8.grade = [this](db::Recordset& rs) { DBGrid2->Preenche(rs); };
    Data9.grade = [this](db::Recordset& rs) { DBGrid3->Preenche(rs); };
    Data13.grade = [this](db::Recordset& rs) { DBGrid4->Preenche(rs); };
    Data17.grade = [this](db::Recordset& rs) { DBGrid5->Preenche(rs); };
    Data19.grade = [this](db::Recordset& rs) { DBGrid6->Preenche(rs); };
    Data22.grade = [this](db::Recordset& rs) { DBGrid7->Preenche(rs); };

    resize(1280, 690);  // a laptop's 1366x768 less the title and task bars
}
