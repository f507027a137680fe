// The tabs of the CT-e entry window: their fields, lists, buttons and grids.
#include "transport/frmCTe_EMSS.h"

#include "registers/fiscal_comum.h"
#include "transport/conhecimento.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using campos::Botao;
using campos::Caixa;
using campos::Poe;

namespace {

// Builds the four pages of the window. Each monta method creates a page, stores its boxes, lists,
// buttons and grids in the public members, arranges them in layouts and returns the page to its
// caller. Grids are paired with mdfe::GradeFilhos objects, kept in grade1_ to grade7_, which tie a
// grid to one kind of child row of the CT-e; the save handlers call Mostra on them, so the pages
// must be built before a handler runs. No signal is connected here and no data is loaded.
mdfe::OrigemFilhos OrigemCteFilhos(cte::Filho filho)
{
    // The three parts are a way to get the database when it is needed, the selection for this kind
    // of child, and the removal of one row by its id. The removal captures filho by value, so it
    // stays valid after this function returns.
    return {[] { return cte::BancoCte(); }, cte::SelecaoFilhos(filho),
            [filho](db::Database& banco, qint64 rid) { cte::RemoveFilho(banco, filho, rid); }};
}

// The item texts carry their code in front, and handlers work on that text: Command14_Click tests
// the first character of Combo5 and Command11_Click saves the whole text of txtlot. Rewording or
// renumbering an item therefore changes what is tested and stored.
QComboBox* ListaCte(QWidget* pai, const char* nome, const QStringList& itens)
{
    auto* c = fiscal::ListaOpcoes(pai, itens);
    c->setObjectName(QString::fromLatin1(nome));
    // Nothing is chosen at first, so currentText() is empty until the clerk picks an item or code
    // sets one. Without this line the first item could pass for an answer the clerk never gave.
    c->setCurrentIndex(-1);
    return c;
}

// The grid starts without columns or rows of its own; both come from the GradeFilhos object that
// receives it, so the grid has to be created first.
produtos::GradeLista* GradeCte(QWidget* pai, const char* nome)
{
    auto* g = new produtos::GradeLista(pai);
    g->setObjectName(QString::fromLatin1(nome));
    return g;
}

// A party block: the document and its ten fields under their captions.
void PoeBlocoParte(QGridLayout* g, int linha, const std::vector<QLineEdit*>& campos)
{
    // The captions are matched to the boxes by position alone, so callers must pass the boxes in
    // this order. There are eleven captions, and a longer vector would read past the end of the
    // array.
    static const char* const rotulos[] = {"CPF/CNPJ", "Insc.Est.", "Razão Social", "Rua/Avenida", "No", "Compl.",
                                          "Bairro",   "CEP",       "Cidade",       "UF",          "Cód.IBGE"};
    for (size_t i = 0; i < campos.size(); ++i) {
        // Six boxes fit on a line. Index 5 ("Compl.") closes the first line at column 5, and index
        // 7 ("CEP") gives 7 / 6 = 1 and 7 % 6 = 1, the second line at column 1; a full party takes
        // two lines.
        const int l = linha + int(i) / 6;
        const int c = int(i) % 6;
        // fromUtf8 is needed here because captions such as "Razão Social" hold accented letters,
        // which take more than one byte; the object names elsewhere are plain ASCII and can go
        // through fromLatin1.
        Poe(g, l, c, QString::fromUtf8(rotulos[i]), campos[i]);
    }
}

}  // namespace

// The boxes are created first, as children of the page, and placed afterwards. Qt moves a box to
// the group whose layout takes it, so the page still owns them all through the groups and nothing
// has to be deleted by hand.
QWidget* frmCTe_EMSS::montaPartes()
{
    auto* w = new QWidget(this);
    // The short name keeps the page and the box's object name in one place. The object name
    // repeats the member's name, so a box can be found by the same text in both.
    auto cx = [w](const char* nome, int max = 0) { return Caixa(w, nome, max); };
    txtNmCidEms = cx("txtNmCidEms", 60);
    txtUFCidEMS = cx("txtUFCidEMS", 4);
    txtNmCidIni = cx("txtNmCidIni", 60);
    txtUFCidINI = cx("txtUFCidINI", 4);
    txtNmCidFim = cx("txtNmCidFim", 60);
    txtUfCidFim = cx("txtUfCidFim", 4);
    // Eighteen characters hold a CNPJ with its punctuation (00.000.000/0000-00); a CPF with its
    // own takes fourteen.
    txtcpfr = cx("txtcpfr", 18);
    txtrgr = cx("txtrgr");
    txtnmrem = cx("txtnmrem");
    txtruarem = cx("txtruarem");
    txtnrrem = cx("txtnrrem");
    txtcomplrem = cx("txtcomplrem");
    txtbairrorem = cx("txtbairrorem");
    txtceprem = cx("txtceprem");
    txtcidaderem = cx("txtcidaderem");
    txtufrem = cx("txtufrem");
    txtcdmunrem = cx("txtcdmunrem");
    txtcfpd = cx("txtcfpd", 18);
    txtrgd = cx("txtrgd");
    txtnmdest = cx("txtnmdest");
    txtruadest = cx("txtruadest");
    txtnrdest = cx("txtnrdest");
    txtcompldest = cx("txtcompldest");
    txtbairrodest = cx("txtbairrodest");
    txtcepdest = cx("txtcepdest");
    txtcidadedest = cx("txtcidadedest");
    txtufdest = cx("txtufdest");
    txtcdmundest = cx("txtcdmundest");
    // The list is created before the eleven boxes of its group although it is drawn below them.
    // Qt's default tab order follows creation, so it is reached before them.
    cboReceb = ListaCte(w, "cboReceb", {QStringLiteral("0 - Remetente"), QStringLiteral("1 - Destinatário"),
                                     QStringLiteral("2 - Outros")});
    txtCpfReceb = cx("txtCpfReceb", 18);
    txtRGReceb = cx("txtRGReceb");
    txtNmReceb = cx("txtNmReceb");
    txtRuaReceb = cx("txtRuaReceb");
    txtNrReceb = cx("txtNrReceb");
    txtComplReceb = cx("txtComplReceb");
    txtBairroReceb = cx("txtBairroReceb");
    txtCepReceb = cx("txtCepReceb");
    txtCidadeReceb = cx("txtCidadeReceb");
    txtUFReceb = cx("txtUFReceb");
    txtIbgeReceb = cx("txtIbgeReceb");
    // The function keys are only part of the captions: no shortcut is set on the buttons here, so
    // a change of key must be made in the key handling as well as in the caption.
    Command20 = Botao(w, "Command20", QStringLiteral("F1 Tomador"));
    Command1 = Botao(w, "Command1", QStringLiteral("F2 Remetente"));
    Command2 = Botao(w, "Command2", QStringLiteral("F3 Destinatário"));
    Command3 = Botao(w, "Command3", QStringLiteral("F4 Local EMS"));
    Command4 = Botao(w, "Command4", QStringLiteral("F5 Local Inicio"));
    Command5 = Botao(w, "Command5", QStringLiteral("F6 Local Termino"));
    Command6 = Botao(w, "Command6", QStringLiteral("F7 Salvar"));

    // Giving the page to the layout's constructor installs it as the page's layout. The inner
    // layouts are built without a parent and pass to it through addLayout.
    auto* v = new QVBoxLayout(w);
    auto* locais = new QGridLayout;
    // The city takes columns 0 and 1, which is why its UF stands at column 2 with an empty
    // caption; the two lines below repeat the pattern.
    Poe(locais, 0, 0, QStringLiteral("Local Emissão"), txtNmCidEms, 2);
    Poe(locais, 0, 2, QString(), txtUFCidEMS);
    Poe(locais, 1, 0, QStringLiteral("Local Inicio do Frete"), txtNmCidIni, 2);
    Poe(locais, 1, 2, QString(), txtUFCidINI);
    Poe(locais, 2, 0, QStringLiteral("Local Termino do Frete"), txtNmCidFim, 2);
    Poe(locais, 2, 2, QString(), txtUfCidFim);
    v->addLayout(locais);
    // Captures by reference, which is sound because the lambda is used only inside this method.
    // The list is optional: the sender and the recipient pass nullptr, and only the third group
    // has one.
    auto bloco = [&](const QString& titulo, std::vector<QLineEdit*> campos, QComboBox* lista) {
        auto* q = new QGroupBox(titulo, w);
        auto* g = new QGridLayout(q);
        PoeBlocoParte(g, 0, campos);
        // Row 4 puts the list below the two lines of party boxes.
        if (lista)
            g->addWidget(lista, 4, 0, 1, 2);
        v->addWidget(q);
    };
    bloco(QStringLiteral("Remetente"), {txtcpfr, txtrgr, txtnmrem, txtruarem, txtnrrem, txtcomplrem, txtbairrorem,
                                        txtceprem, txtcidaderem, txtufrem, txtcdmunrem},
          nullptr);
    bloco(QStringLiteral("Destinatário"), {txtcfpd, txtrgd, txtnmdest, txtruadest, txtnrdest, txtcompldest,
                                           txtbairrodest, txtcepdest, txtcidadedest, txtufdest, txtcdmundest},
          nullptr);
    // The group titled "Tomador" holds the Receb boxes. The Toma boxes are a separate set, under
    // the title "Tomador - Cnpj" on the page built by montaServicos, so the two must not be
    // confused when a handler fills a party.
    bloco(QStringLiteral("Tomador"), {txtCpfReceb, txtRGReceb, txtNmReceb, txtRuaReceb, txtNrReceb, txtComplReceb,
                                      txtBairroReceb, txtCepReceb, txtCidadeReceb, txtUFReceb, txtIbgeReceb},
          cboReceb);
    auto* botoes = new QHBoxLayout;
    // The order of this list is the order on screen, F1 to F7, and not that of the member names:
    // Command20 comes first.
    for (QPushButton* b : {Command20, Command1, Command2, Command3, Command4, Command5, Command6})
        botoes->addWidget(b);
    v->addLayout(botoes);
    // The stretch takes the spare height, so the groups stay together at the top when the window
    // grows.
    v->addStretch(1);
    return w;
}

QWidget* frmCTe_EMSS::montaServicos()
{
    auto* w = new QWidget(this);
    auto cx = [w](const char* nome, int max = 0) { return Caixa(w, nome, max); };
    txtDsFrete = cx("txtDsFrete", 60);
    txtVR = cx("txtVR");
    Command7 = Botao(w, "Command7", QStringLiteral("Salvar"));
    DBGrid1 = GradeCte(w, "DBGrid1");
    // The first text of a column is the field it shows, the second its heading, the third its
    // display format where there is one, and the number its width; the widths of this grid add up
    // to 100, so a new column means sharing them out again.
    grade1_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Frete), DBGrid1,
        std::vector<produtos::ColunaLista>{{"dspro", QStringLiteral("Descrição"), {}, 50},
                                           {"valor", QStringLiteral("Valor"), QStringLiteral("Currency"), 25},
                                           {"vrliq", QStringLiteral("Vr.Liquido"), QStringLiteral("Currency"), 25}});
    txtTotal = cx("txtTotal");
    // Read-only stops typing but not setText, so code can still write the result. This total and
    // txtVRTotal are thus changed by calculation, while "Out.Desp." between them stays open to the
    // clerk.
    txtTotal->setReadOnly(true);
    // Here 0 means yes and 1 means no, as in Combo5, while txtlot has 0 for no. Code that tests
    // the number has to know which list it is reading.
    txtCobICMS = ListaCte(w, "txtCobICMS", {QStringLiteral("0 - Sim"), QStringLiteral("1 - Não")});
    txtVrOut = cx("txtVrOut");
    txtVRTotal = cx("txtVRTotal");
    txtVRTotal->setReadOnly(true);
    txtcst = cx("txtcst", 2);
    txticms = cx("txticms");
    txtvricms = cx("txtvricms");
    Command8 = Botao(w, "Command8", QStringLiteral("F8 Salvar"));
    // The eleven Toma boxes follow the same order as the other parties, since PoeBlocoParte
    // captions them by position further down.
    txtCpfToma = cx("txtCpfToma", 18);
    txtRgToma = cx("txtRgToma");
    txtNmToma = cx("txtNmToma");
    txtRuaToma = cx("txtRuaToma");
    txtNrToma = cx("txtNrToma");
    txtComplToma = cx("txtComplToma");
    txtBairroToma = cx("txtBairroToma");
    txtCepToma = cx("txtCepToma");
    txtCidadeToma = cx("txtCidadeToma");
    txtUfToma = cx("txtUfToma");
    txtCdMunToma = cx("txtCdMunToma");
    Command22 = Botao(w, "Command22", QStringLiteral("Localiza Tomador"));
    txtvCARGA = cx("txtvCARGA");
    txtDsPro = cx("txtDsPro", 60);
    Combo1 = ListaCte(w, "Combo1", {QStringLiteral("0 - FRIA"), QStringLiteral("1 - GRANEL"),
                                 QStringLiteral("2 - REFRIGERADA"), QStringLiteral("3 - REPETIR PROD."),
                                 QStringLiteral("4 - SECA"), QStringLiteral("5 - PALETIZADA")});
    // These codes have two digits, unlike the single digit in Combo1, so a reader of the code must
    // take the right length for each list.
    Combo2 = ListaCte(w, "Combo2", {QStringLiteral("00 - M3"), QStringLiteral("01 - KG"), QStringLiteral("02 - TON"),
                                 QStringLiteral("03 - UNIDADE"), QStringLiteral("04 - LITROS"),
                                 QStringLiteral("05 - MMBTU")});
    txtDSUn = cx("txtDSUn", 20);
    txtQtde = cx("txtQtde");
    Command9 = Botao(w, "Command9", QStringLiteral("Salvar"));
    DBGrid2 = GradeCte(w, "DBGrid2");
    // Same binding as for the freight components, but for the cargo rows. Quantity has no display
    // format, while the cargo value is shown as currency.
    grade2_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Carga), DBGrid2,
        std::vector<produtos::ColunaLista>{{"vrcarga", QStringLiteral("Valor"), QStringLiteral("Currency"), 15},
                                           {"dspro", QStringLiteral("Produto"), {}, 30},
                                           {"dscarga", QStringLiteral("Tipo"), {}, 15},
                                           {"un", QStringLiteral("Unidade"), {}, 14},
                                           {"dsun", QStringLiteral("Ds Unidade"), {}, 14},
                                           {"qtde", QStringLiteral("Qtde"), {}, 12}});
    Command21 = Botao(w, "Command21", QStringLiteral("Importar Carga"));
    Command19 = Botao(w, "Command19", QStringLiteral("Importar XML NFe"));
    // Their windows (the cargo and NF-e imports) are not part of the system yet.
    Command21->setEnabled(false);
    Command19->setEnabled(false);

    // The page is a grid of six columns. The freight components take columns 0 to 2 and the taxes
    // 3 to 5 of the first row; the payer and the cargo then each take the whole width.
    auto* g = new QGridLayout(w);
    auto* frete = new QGroupBox(QStringLiteral("Composição do Frete"), w);
    auto* gf = new QGridLayout(frete);
    Poe(gf, 0, 0, QString(), txtDsFrete, 2);
    Poe(gf, 0, 2, QStringLiteral("Valor"), txtVR);
    gf->addWidget(Command7, 1, 3);
    gf->addWidget(DBGrid1, 2, 0, 1, 4);
    g->addWidget(frete, 0, 0, 1, 3);
    auto* imp = new QGridLayout;
    Poe(imp, 0, 0, QStringLiteral("SubTotal"), txtTotal);
    Poe(imp, 0, 1, QStringLiteral("Cobr.ICMS"), txtCobICMS);
    Poe(imp, 0, 2, QStringLiteral("Out.Desp."), txtVrOut);
    Poe(imp, 0, 3, QStringLiteral("Vr.Total"), txtVRTotal);
    Poe(imp, 1, 0, QStringLiteral("CST"), txtcst);
    Poe(imp, 1, 1, QStringLiteral("Al.ICMS"), txticms);
    Poe(imp, 1, 2, QStringLiteral("Valor ICMS"), txtvricms);
    // Row 3, column 3 is under the last tax column, where the second line of boxes leaves room
    // because it has only three.
    imp->addWidget(Command8, 3, 3);
    g->addLayout(imp, 0, 3, 1, 3);
    auto* toma = new QGroupBox(QStringLiteral("Tomador - Cnpj"), w);
    auto* gt = new QGridLayout(toma);
    PoeBlocoParte(gt, 0, {txtCpfToma, txtRgToma, txtNmToma, txtRuaToma, txtNrToma, txtComplToma, txtBairroToma,
                     txtCepToma, txtCidadeToma, txtUfToma, txtCdMunToma});
    gt->addWidget(Command22, 4, 5);
    g->addWidget(toma, 1, 0, 1, 6);
    auto* carga = new QGroupBox(QStringLiteral("Carga"), w);
    auto* gc = new QGridLayout(carga);
    Poe(gc, 0, 0, QStringLiteral("Vr.Carga"), txtvCARGA);
    Poe(gc, 0, 1, QStringLiteral("Produto Predominante"), txtDsPro, 2);
    Poe(gc, 0, 3, QStringLiteral("Tipo"), Combo1);
    Poe(gc, 0, 4, QStringLiteral("Unidade"), Combo2);
    Poe(gc, 0, 5, QStringLiteral("Ds Unidade"), txtDSUn);
    Poe(gc, 0, 6, QStringLiteral("Qtde"), txtQtde);
    gc->addWidget(Command9, 1, 7);
    // The grid stops at column 6, leaving column 7 to the import buttons beside it and to the save
    // button above them.
    gc->addWidget(DBGrid2, 2, 0, 1, 7);
    auto* imps = new QVBoxLayout;
    imps->addWidget(Command21);
    imps->addWidget(Command19);
    imps->addStretch(1);
    gc->addLayout(imps, 2, 7);
    g->addWidget(carga, 2, 0, 1, 6);
    return w;
}

// Four blocks share this page: NF-e keys and insurance side by side, then the driver, then the
// vehicles. They are saved by different buttons: Command10 for a key, Command11 for the insurance,
// road data and driver, Command14 for a vehicle.
QWidget* frmCTe_EMSS::montaCarga()
{
    auto* w = new QWidget(this);
    auto cx = [w](const char* nome, int max = 0) { return Caixa(w, nome, max); };
    // An access key has 44 digits. The limit stops a longer text but not a shorter one, so
    // Command10_Click still has to check the key.
    txtchavenfe = cx("txtchavenfe", 44);
    // Ten characters fit dd/mm/yyyy with its bars; Command10_Click puts the bars in before it
    // reads the date.
    txtdtentr = cx("txtdtentr", 10);
    Command10 = Botao(w, "Command10", QStringLiteral("Salvar"));
    DBGrid3 = GradeCte(w, "DBGrid3");
    grade3_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Nfs), DBGrid3,
        std::vector<produtos::ColunaLista>{{"chave", QStringLiteral("Chave de Acesso"), {}, 70},
                                           {"dt", QStringLiteral("Previsão de Entrega"), QStringLiteral("dd/mm/yyyy"), 30}});
    txtnmresp = ListaCte(w, "txtnmresp", {QStringLiteral("0 - Remetente"), QStringLiteral("1 - Expedidor"),
                                       QStringLiteral("2 - Recebedor"), QStringLiteral("3 - Destinatário"),
                                       QStringLiteral("4 - Emitente CT-e"), QStringLiteral("5 - Tomador")});
    txtnmseg = cx("txtnmseg", 30);
    txtnrap = cx("txtnrap", 20);
    txtnoav = cx("txtnoav", 20);
    txtvrav = cx("txtvrav");
    txtrntrc_emit = cx("txtrntrc_emit", 10);
    txtdtfrete = cx("txtdtfrete", 10);
    txtlot = ListaCte(w, "txtlot", {QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")});
    txtciot = cx("txtciot", 12);
    Command11 = Botao(w, "Command11", QStringLiteral("F11 Salvar"));
    // Punctuation is welcome in this box: Command11_Click keeps only the digits when it saves.
    txtcpfMot = cx("txtcpfMot", 18);
    txtNmMot = cx("txtNmMot", 60);
    Command12 = Botao(w, "Command12", QStringLiteral("F9 Motorista"));
    txtIDVeiculo = cx("txtIDVeiculo", 10);
    // Eight characters leave room for a plate typed with its hyphen, as in ABC-1234.
    txtPlaca = cx("txtPlaca", 8);
    txtUFPlaca = cx("txtUFPlaca", 2);
    txtRenavam = cx("txtRenavam", 11);
    txtara = cx("txtara", 6);
    txtcapkg = cx("txtcapkg", 6);
    txtcapm = cx("txtcapm", 3);
    txtprod = ListaCte(w, "txtprod", {QStringLiteral("00 - Não Aplic."), QStringLiteral("01 - Truck"),
                                   QStringLiteral("02 - Toco"), QStringLiteral("03 - Cav.Mec."), QStringLiteral("04 - Van"),
                                   QStringLiteral("05 - Uitlit."), QStringLiteral("06 - Outros")});
    txtpcarr = ListaCte(w, "txtpcarr", {QStringLiteral("00 - Não Aplic."), QStringLiteral("01 - Aberta"),
                                     QStringLiteral("02 - Fechada"), QStringLiteral("03 - Graneleiro"),
                                     QStringLiteral("04 - Porta Cont."), QStringLiteral("05 - Sider")});
    txtpveic = ListaCte(w, "txtpveic", {QStringLiteral("0 - Tração"), QStringLiteral("1 - Reboque")});
    // This list and Combo5 both ask about ownership but do different work. The text of txtpropr is
    // stored with the vehicle; Combo5 is not stored and only decides whether Command14_Click asks
    // for the owner.
    txtpropr = ListaCte(w, "txtpropr", {QStringLiteral("0 - P - Proprio"), QStringLiteral("1 - T - Terceiro")});
    Combo5 = ListaCte(w, "Combo5", {QStringLiteral("0 - Sim"), QStringLiteral("1 - Não")});
    Command13 = Botao(w, "Command13", QStringLiteral("F10 Veículos"));
    // No vehicle register exists to pick from.
    Command13->setEnabled(false);
    Command14 = Botao(w, "Command14", QStringLiteral("Salvar"));
    DBGrid4 = GradeCte(w, "DBGrid4");
    // No widths are given for these seventeen columns. The last six describe the owner, who is
    // supplied only for a third party's vehicle; for the others Command14_Click passes an empty
    // Dono.
    grade4_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Veiculos), DBGrid4,
        std::vector<produtos::ColunaLista>{{"idveiculo", QStringLiteral("Código")},
                                           {"placa", QStringLiteral("Placa")},
                                           {"uf", QStringLiteral("UF")},
                                           {"renavam", QStringLiteral("RENAVAM")},
                                           {"tara", QStringLiteral("Tara (kg)")},
                                           {"capkg", QStringLiteral("Capacidade (kg)")},
                                           {"capm", QStringLiteral("Capacidade (m³)")},
                                           {"tprodado", QStringLiteral("Tipo de Rodado")},
                                           {"tpcarr", QStringLiteral("Tipo de Carroceria")},
                                           {"tpveic", QStringLiteral("Tipo de Veículo")},
                                           {"PROPr", QStringLiteral("Propriedade")},
                                           {"cpf", QStringLiteral("CPF/CNPJ do Proprietário")},
                                           {"RG", QStringLiteral("IE do Proprietário")},
                                           {"rntrc", QStringLiteral("RNTRC")},
                                           {"nome", QStringLiteral("Proprietário")},
                                           {"ufdono", QStringLiteral("UF do Proprietário")},
                                           {"tpdono", QStringLiteral("Tipo de Proprietário")}});

    auto* g = new QGridLayout(w);
    auto* nfs = new QGroupBox(QStringLiteral("Notas Fiscais - Chave de aceso"), w);
    auto* gn = new QGridLayout(nfs);
    Poe(gn, 0, 0, QString(), txtchavenfe, 3);
    Poe(gn, 0, 3, QStringLiteral("Data Entr."), txtdtentr);
    gn->addWidget(Command10, 1, 4);
    gn->addWidget(DBGrid3, 2, 0, 1, 5);
    g->addWidget(nfs, 0, 0);
    auto* seg = new QGroupBox(QStringLiteral("Informações sobre o seguro"), w);
    auto* gs = new QGridLayout(seg);
    Poe(gs, 0, 0, QStringLiteral("Responsavél"), txtnmresp);
    Poe(gs, 0, 1, QStringLiteral("Seguradora"), txtnmseg);
    Poe(gs, 1, 0, QStringLiteral("Apolice"), txtnrap);
    Poe(gs, 1, 1, QStringLiteral("Averbação"), txtnoav);
    Poe(gs, 2, 0, QStringLiteral("Valor"), txtvrav);
    Poe(gs, 3, 0, QStringLiteral("RNTRC"), txtrntrc_emit);
    // Two boxes on this page carry the caption "Data Entr.". This one is saved as dtfrete with the
    // road data; txtdtentr, in the group of NF-e keys, goes with each key.
    Poe(gs, 3, 1, QStringLiteral("Data Entr."), txtdtfrete);
    Poe(gs, 4, 0, QStringLiteral("Lotação?"), txtlot);
    Poe(gs, 4, 1, QStringLiteral("CIOT"), txtciot);
    // Row 10 only has to lie below the boxes: rows left empty in a QGridLayout take no height of
    // their own.
    gs->addWidget(Command11, 10, 1);
    g->addWidget(seg, 0, 1);
    auto* mot = new QGridLayout;
    Poe(mot, 0, 0, QStringLiteral("Motorista"), txtcpfMot);
    Poe(mot, 0, 1, QString(), txtNmMot, 2);
    mot->addWidget(Command12, 1, 3);
    g->addLayout(mot, 1, 0, 1, 2);
    auto* vei = new QGroupBox(QStringLiteral("Veículos"), w);
    auto* gv = new QGridLayout(vei);
    Poe(gv, 0, 0, QStringLiteral("Id.Veículo"), txtIDVeiculo);
    Poe(gv, 0, 1, QStringLiteral("Placa"), txtPlaca);
    Poe(gv, 0, 2, QStringLiteral("UF"), txtUFPlaca);
    Poe(gv, 0, 3, QStringLiteral("Renavam"), txtRenavam);
    Poe(gv, 0, 4, QStringLiteral("Tara(KG)"), txtara);
    Poe(gv, 0, 5, QStringLiteral("Capac.(KG)"), txtcapkg);
    Poe(gv, 0, 6, QStringLiteral("Capac.(m3)"), txtcapm);
    Poe(gv, 1, 0, QStringLiteral("Tipo Rodado"), txtprod);
    Poe(gv, 1, 1, QStringLiteral("Tipo Carroceria"), txtpcarr);
    Poe(gv, 1, 2, QStringLiteral("Tipo Veículo"), txtpveic);
    Poe(gv, 1, 3, QStringLiteral("Proprietário"), txtpropr);
    Poe(gv, 1, 4, QStringLiteral("Veículo Próprio?"), Combo5);
    // Column 5 and column 6 are free on the second line of boxes, which ends at column 4 with
    // Combo5, so the two buttons close that line above the grid.
    gv->addWidget(Command13, 3, 5);
    gv->addWidget(Command14, 3, 6);
    gv->addWidget(DBGrid4, 4, 0, 1, 7);
    g->addWidget(vei, 2, 0, 1, 2);
    return w;
}

// Puts the last steps of the work together: collection orders and complement keys on the left,
// instalments on the right, and the preview and issue buttons along the bottom.
QWidget* frmCTe_EMSS::montaCobranca()
{
    auto* w = new QWidget(this);
    DBGrid7 = GradeCte(w, "DBGrid7");
    grade7_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Coleta), DBGrid7,
        std::vector<produtos::ColunaLista>{{"nocol", QStringLiteral("Coleta No"), {}, 20},
                                           {"dte", QStringLiteral("EMS"), QStringLiteral("dd/mm/yyyy"), 20},
                                           {"cpf", QStringLiteral("CNPJ"), {}, 25},
                                           {"rg", QStringLiteral("IE"), {}, 20},
                                           {"uf", QStringLiteral("UF"), {}, 10}});
    Command23 = Botao(w, "Command23", QStringLiteral("Ordens de Coleta"));
    // No window of the system writes collection orders.
    Command23->setEnabled(false);
    txtObs = Caixa(w, "txtObs", 250);
    frmCTeCompl = new QGroupBox(QStringLiteral("CTe Complemento"), w);
    frmCTeCompl->setObjectName(QStringLiteral("frmCTeCompl"));
    // A disabled group also disables the widgets inside it, so neither a complement key can be
    // typed nor Command18 pressed until the group is enabled.
    frmCTeCompl->setEnabled(false);
    // The key box, its button and its grid are created as children of the group and not of the
    // page, so they follow its enabled state from the start.
    txtChaveCteCompl = Caixa(frmCTeCompl, "txtChaveCteCompl", 44);
    Command18 = Botao(frmCTeCompl, "Command18", QStringLiteral("Salvar"));
    DBGrid6 = GradeCte(frmCTeCompl, "DBGrid6");
    grade6_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Complemento), DBGrid6,
        std::vector<produtos::ColunaLista>{{"Chave", QStringLiteral("Chave de Acesso"), {}, 100}});
    // Holds the payment terms that Command15_Click turns into instalments; left blank, that button
    // hands over an empty list instead.
    txtfp = Caixa(w, "txtfp", 60);
    Command15 = Botao(w, "Command15", QStringLiteral("Gerar"));
    DBGrid5 = GradeCte(w, "DBGrid5");
    // These rows are replaced as a whole by Command15_Click, which shows the grid again even after
    // a failed save.
    grade5_ = std::make_unique<mdfe::GradeFilhos>(
        OrigemCteFilhos(cte::Filho::Parcelas), DBGrid5,
        std::vector<produtos::ColunaLista>{{"valor", QStringLiteral("Valor"), QStringLiteral("Currency"), 30},
                                           {"dtv", QStringLiteral("Vencimento"), QStringLiteral("dd/mm/yyyy"), 30},
                                           {"nrdoc", QStringLiteral("Fatura No"), {}, 40}});
    Command17 = Botao(w, "Command17", QStringLiteral("Visualizar DACTE"));
    Command16 = Botao(w, "Command16", QStringLiteral("F12 Encerrar"));
    // Created without text, the label serves as the message area of the bottom line.
    Label34 = new QLabel(w);
    Label34->setObjectName(QStringLiteral("Label34"));

    auto* g = new QGridLayout(w);
    g->addWidget(DBGrid7, 0, 0, 1, 2);
    g->addWidget(Command23, 1, 1);
    Poe(g, 1, 0, QStringLiteral("Observações Gerais"), txtObs, 2);
    auto* gc = new QGridLayout(frmCTeCompl);
    Poe(gc, 0, 0, QStringLiteral("Chave de Acesso"), txtChaveCteCompl, 2);
    gc->addWidget(Command18, 1, 2);
    gc->addWidget(DBGrid6, 2, 0, 1, 3);
    g->addWidget(frmCTeCompl, 4, 0, 1, 2);
    auto* venc = new QGroupBox(QStringLiteral("Vencimentos"), w);
    auto* gv = new QGridLayout(venc);
    Poe(gv, 0, 0, QStringLiteral("Forma de Pagto"), txtfp);
    gv->addWidget(Command15, 1, 1);
    gv->addWidget(DBGrid5, 2, 0, 1, 2);
    // The instalments stand in column 2 over rows 0 to 4, beside everything in columns 0 and 1;
    // row 5 is left to the bottom line, which crosses all three columns.
    g->addWidget(venc, 0, 2, 5, 1);
    auto* fim = new QHBoxLayout;
    // The stretch factor of 1 gives the label the spare width and keeps the two buttons at the
    // right edge.
    fim->addWidget(Label34, 1);
    fim->addWidget(Command17);
    fim->addWidget(Command16);
    g->addLayout(fim, 5, 0, 1, 3);
    return w;
}
