// The Sintegra inventory file: every record against the positions of its layout (126
// characters), the counts of record 90, and the window run as a clerk would: the contact
// check, the question on a month already written, the choice and the e-mail channels.
#include "fiscalfiles/confere_sintegra_cat52.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/frmEFD_7475.h"
#include "fiscalfiles/sintegra.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/text.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

struct SintegraCampo {
    int pos;
    int largura;
    const char* conteudo;
};

// The record must be 126 characters, the fields must follow each other from position 1 to
// 126 without gap, and each must hold its content.
inline void ConfereRegistroSintegra(const QString& registro, std::initializer_list<SintegraCampo> campos)
{
    EXPECT_EQ(registro.size(), 126) << registro.toStdString();
    int proxima = 1;
    for (const auto& c : campos) {
        EXPECT_EQ(c.pos, proxima) << "campo na posição " << c.pos;
        EXPECT_EQ(registro.mid(c.pos - 1, c.largura), Q(c.conteudo)) << "posição " << c.pos;
        proxima = c.pos + c.largura;
    }
    EXPECT_EQ(proxima, 127);
}

inline sintegra::Informante InformanteSintegra()
{
    sintegra::Informante i;
    i.inicio = {2024, 3, 1};
    i.fim = {2024, 3, 31};
    i.cnpj = "12.345.678/0001-95";
    i.ie = "110.042.490.114";
    i.nome = "COMERCIO EXEMPLO LTDA";
    i.municipio = "SAO PAULO";
    i.uf = "SP";
    i.fone = "1133334444";
    i.rua = "AV PAULISTA";
    i.nr = "12";
    i.bairro = "BELA VISTA CENTRO";
    i.cep = "01310100";
    i.contato = Q("José da Silva");
    i.foneContato = "011333344445";
    return i;
}

TEST(Sintegra, Registro10)
{
    ConfereRegistroSintegra(sintegra::Registro10(InformanteSintegra()),
                            {{1, 2, "10"},
                             {3, 14, "12345678000195"},
                             {17, 14, "110042490114  "},
                             {31, 35, "COMERCIO EXEMPLO LTDA              "},
                             {66, 30, "SAO PAULO                     "},
                             {96, 2, "SP"},
                             {98, 10, "1133334444"},
                             {108, 8, "20240301"},
                             {116, 8, "20240331"},
                             {124, 3, "331"}});
    // A bare CNPJ of fewer digits is zero-filled; a long name and a long state are cut.
    auto i = InformanteSintegra();
    i.cnpj = "345678000195";
    i.nome = QString(40, 'N');
    i.uf = "SPX";
    const QString r = sintegra::Registro10(i);
    EXPECT_EQ(r.size(), 126);
    EXPECT_EQ(r.mid(2, 14), "00345678000195");
    EXPECT_EQ(r.mid(30, 35), QString(35, 'N'));
    EXPECT_EQ(r.mid(95, 2), "SP");

    // The fax field takes ten digits, area code and number, from the phone as typed; a
    // registration as its digits, or ISENTO.
    const struct {
        const char* fone;
        const char* fax;
    } fones[] = {
        {"1133334444", "1133334444"},   {"(11) 3333-4444", "1133334444"}, {"01133334444", "1133334444"},
        {"011 3333-4444", "1133334444"}, {"3333-4444", "0033334444"},      {"", "0000000000"},
        {"+55 (11) 3333-4444", "1133334444"},
    };
    for (const auto& f : fones) {
        auto j = InformanteSintegra();
        j.fone = f.fone;
        EXPECT_EQ(sintegra::Registro10(j).mid(97, 10), f.fax) << f.fone;
    }
    const struct {
        const char* ie;
        const char* campo;
    } ies[] = {{"110.042.490.114", "110042490114  "}, {"ISENTO", "ISENTO        "}, {" isento ", "ISENTO        "},
               {"12345678901234", "12345678901234"}};
    for (const auto& c : ies) {
        auto j = InformanteSintegra();
        j.ie = c.ie;
        EXPECT_EQ(sintegra::Registro10(j).mid(16, 14), c.campo) << c.ie;
        EXPECT_EQ(sintegra::Registro90(j, 1, 1, 5).mid(16, 14), c.campo) << c.ie;
    }
}

TEST(Sintegra, Registro11)
{
    ConfereRegistroSintegra(sintegra::Registro11(InformanteSintegra()),
                            {{1, 2, "11"},
                             {3, 34, "AV PAULISTA                       "},
                             {37, 5, "00012"},
                             {42, 22, "                      "},
                             {64, 15, "BELA VISTA CENT"},
                             {79, 8, "01310100"},
                             {87, 28, "JOSÉ DA SILVA               "},
                             {115, 12, "011333344445"}});
    // Number, postal code and phone are numeric: their digits.
    const struct {
        const char* nr;
        const char* campo;
    } numeros[] = {{"12", "00012"}, {"S/N", "00000"}, {"s/nº", "00000"}, {"99999", "99999"},
                   {"0", "00000"},  {"", "00000"},    {"12A", "00012"},  {" 1.500 ", "01500"}};
    for (const auto& n : numeros) {
        auto i = InformanteSintegra();
        i.nr = Q(n.nr);
        EXPECT_EQ(sintegra::Registro11(i).mid(36, 5), n.campo) << n.nr;
    }
    const struct {
        const char* cep;
        const char* campo;
    } ceps[] = {{"01310-100", "01310100"}, {"01310100", "01310100"}, {"01.310-100", "01310100"},
                {"99999-999", "99999999"}, {"1310-100", "01310100"}};
    for (const auto& c : ceps) {
        auto i = InformanteSintegra();
        i.cep = c.cep;
        EXPECT_EQ(sintegra::Registro11(i).mid(78, 8), c.campo) << c.cep;
    }
    auto i = InformanteSintegra();
    i.foneContato = "(011) 3333-44445";
    EXPECT_EQ(sintegra::Registro11(i).mid(114, 12), "011333344445");
}

TEST(Sintegra, Registros74e75)
{
    sintegra::Produto p;
    p.cdbarra = " P001 ";
    p.qtde = 2.5;
    p.custo = 10;
    p.ncm = "73181500";
    p.dspro = Q("  Pão de Açúcar  ");
    p.un = "";
    p.ipi = 5;
    p.Icms = 18;
    const auto i = InformanteSintegra();
    EXPECT_EQ(sintegra::Registro74(p, i), "742024033" "1P001          00000000025000000000002500112345678000195              SP" +
                                              QString(45, ' '));
    ConfereRegistroSintegra(sintegra::Registro74(p, i), {{1, 2, "74"},
                                                         {3, 8, "20240331"},
                                                         {11, 14, "P001          "},
                                                         {25, 13, "0000000002500"},
                                                         {38, 13, "0000000002500"},
                                                         {51, 1, "1"},
                                                         {52, 14, "12345678000195"},
                                                         {66, 14, "              "},
                                                         {80, 2, "SP"},
                                                         {82, 45, "                                             "}});
    ConfereRegistroSintegra(sintegra::Registro75(p, i),
                            {{1, 2, "75"},
                             {3, 8, "20240301"},
                             {11, 8, "20240331"},
                             {19, 14, "P001          "},
                             {33, 8, "73181500"},
                             {41, 53, "Pao de Acucar                                        "},
                             {94, 6, "PC    "},
                             {100, 5, "00500"},
                             {105, 4, "1800"},
                             {109, 5, "00000"},
                             {114, 13, "0000000000000"}});

    // Without a cost the stock is valued at one per unit; fractions round half away from zero.
    const struct {
        double qtde, custo;
        const char* quantidade;
        const char* valor;
    } valores[] = {
        {2.5, 0, "0000000002500", "0000000000250"},
        {2.5, -3, "0000000002500", "0000000000250"},
        {0.0005, 1, "0000000000001", "0000000000000"},
        {1, 0.005, "0000000001000", "0000000000001"},
        {9999999999.999, 1, "9999999999999", "1000000000000"},
    };
    for (const auto& v : valores) {
        p.qtde = v.qtde;
        p.custo = v.custo;
        const QString r = sintegra::Registro74(p, i);
        EXPECT_EQ(r.mid(24, 13), v.quantidade) << v.qtde;
        EXPECT_EQ(r.mid(37, 13), v.valor) << v.qtde << " x " << v.custo;
    }
    // A unit keeps up to six characters without accents; a long description is cut at 53.
    p.un = Q(" métro ");
    p.dspro = QString(60, 'D');
    p.ipi = QVariant();
    p.Icms = 99.99;
    const QString r75 = sintegra::Registro75(p, i);
    EXPECT_EQ(r75.mid(93, 6), "metro ");
    EXPECT_EQ(r75.mid(40, 53), QString(53, 'D'));
    EXPECT_EQ(r75.mid(99, 9), "000009999");
}

TEST(Sintegra, Registro90)
{
    const auto i = InformanteSintegra();
    ConfereRegistroSintegra(sintegra::Registro90(i, 2, 2, 7),
                            {{1, 2, "90"},
                             {3, 14, "12345678000195"},
                             {17, 14, "110042490114  "},
                             {31, 2, "74"},
                             {33, 8, "00000002"},
                             {41, 2, "75"},
                             {43, 8, "00000002"},
                             {51, 2, "99"},
                             {53, 8, "00000007"},
                             {61, 65, "                                                                 "},
                             {126, 1, "1"}});
    EXPECT_EQ(sintegra::Registro90(i, 0, 0, 3).mid(32, 28), "0000000075000000009900000003");
}

// The program's check of the file before it is handed over: records of 126 characters, the
// product's code and description, and the totals of record 90 recounted from the file.
TEST(Sintegra, ConferenciaDoArquivoNomeiaORegistroEOValor)
{
    const auto i = InformanteSintegra();
    sintegra::Produto p;
    p.cdbarra = "P1";
    p.qtde = 2.5;
    p.custo = 4;
    p.ncm = "73181500";
    p.dspro = "PARAFUSO";
    p.un = "UN";
    sintegra::Produto semDescricao = p;
    semDescricao.dspro = "";
    const QStringList bom = {sintegra::Registro10(i), sintegra::Registro11(i), sintegra::Registro74(p, i),
                             sintegra::Registro75(p, i), sintegra::Registro90(i, 1, 1, 5)};
    EXPECT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, bom), QStringList());
    const struct {
        int linha;
        QString troca;
        const char* falta;
    } casos[] = {
        {2, bom[2].left(125), "linha 3, registro 74: 125 caracteres em vez de 126"},
        {3, sintegra::Registro75(semDescricao, i), "linha 4, registro 75: descrição do produto P1 vazia"},
        {4, sintegra::Registro90(i, 2, 1, 5), "linha 5, registro 90: total do registro 74 \"00000002\"; o arquivo tem 1"},
        {4, sintegra::Registro90(i, 1, 1, 6), "linha 5, registro 90: total do registro 99 \"00000006\"; o arquivo tem 5"},
    };
    for (const auto& c : casos) {
        QStringList l = bom;
        l[c.linha] = c.troca;
        const QStringList faltas = conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, l);
        ASSERT_FALSE(faltas.isEmpty());
        EXPECT_EQ(faltas.first(), Q(c.falta));
    }
    // The rules of the layout's manual the check runs with them: the records in the ascending
    // order of their types, the informant's CNPJ with its check digits.
    QStringList trocados = bom;
    trocados.swapItemsAt(2, 3);
    EXPECT_TRUE(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, trocados)
                    .contains(Q("linha 4: registro 74 fora da ordem crescente de tipo")));
    QStringList cnpj = bom;
    cnpj[0] = bom[0].left(15) + QString::number((bom[0].mid(15, 1).toInt() + 1) % 10) + bom[0].mid(16);
    cnpj.last() = bom.last().left(15) + cnpj[0].mid(15, 1) + bom.last().mid(16);
    EXPECT_TRUE(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, cnpj)
                    .join('\n')
                    .contains(Q("linha 1: CNPJ ")))
        << conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, cnpj).join('\n').toStdString();
    // A period that ends before it begins.
    QStringList invertido = bom;
    const QString inicio = bom[0].mid(107, 8), fim = bom[0].mid(115, 8);
    ASSERT_LT(inicio, fim);
    invertido[0] = bom[0].left(107) + fim + inicio + bom[0].mid(123);
    EXPECT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, invertido).value(0),
              Q("linha 1, registro 10: período \"%1\" a \"%2\" inválido").arg(fim, inicio));
    // A record 75 describes a product the file's 74 names: one for a product without stock
    // line is refused, whatever the counts; the layout in force is the one of code 3.
    sintegra::Produto outro = p;
    outro.cdbarra = "P2";
    const QStringList semEstoque = {bom[0], bom[1], bom[2], bom[3], sintegra::Registro75(outro, i),
                                    sintegra::Registro90(i, 1, 2, 6)};
    EXPECT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, semEstoque),
              QStringList{Q("linha 5: registro 75, código do produto \"P2\" que nenhum registro 74 usa")});
    const struct {
        QChar codigo;
        bool aceito;
    } convenios[] = {{u'3', true}, {u'1', false}, {u'2', false}, {u'4', false}, {u' ', false}};
    for (const auto& c : convenios) {
        QStringList l = bom;
        l[0][123] = c.codigo;
        EXPECT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Sintegra, l)
                      .contains(Q("linha 1: códigos de convênio, natureza ou finalidade inválidos")),
                  !c.aceito)
            << int(c.codigo.unicode());
    }
}

TEST(Sintegra, NomeDoArquivo)
{
    EXPECT_EQ(sintegra::NomeArquivo("12.345.678/0001-95", {2024, 3, 1}), "12345678000195_032024.txt");
    EXPECT_EQ(sintegra::NomeArquivo("12345678000195", {2024, 12, 1}, QDateTime({2025, 1, 2}, {3, 4, 5})),
              "12345678000195_122024_20250102030405.txt");
}

class SintegraJanela : public ::testing::Test {
protected:
    TempInstall inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 20), QTime(9, 30, 15))};

    void SetUp() override
    {
        inst.escreveDados("email.ini", {"loja@x.com|0", "", "127.0.0.1", "25", "usuario"});
        inst.banco()->Execute("update empresa set cpf = ?, RG = ?, nmemp = ?, uf = ?, cidade = ?, fone = ?, rua = ?, "
                              "nr = ?, bairro = ?, cep = ?",
                              {"12.345.678/0001-95", "110042490114", "LOJA EXEMPLO", "SP", Q("SÃO PAULO"),
                               "1133334444", "RUA UM", "S/N", "CENTRO", "01310100"});
        const auto produto = [this](const char* codigo, const char* descricao, double qtde) {
            inst.banco()->Execute("insert into produtos (cdbarra, dspro, un, ncm, qtde, custo, ipi, Icms) values "
                                  "(?, ?, 'UN', '73181500', ?, 2, 0, 18)",
                                  {codigo, Q(descricao), qtde});
        };
        produto("C3", "Caneta", 4);
        produto("A1", "Arruela", 1);
        produto("Z0", "Zerado", 0);
        produto("N9", "Negativo", -2);
    }
    QString arquivo() const { return inst.dados() + "Sintegra/12345678000195_032024.txt"; }
    static QStringList itens(const QListWidget* l)
    {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
};

TEST_F(SintegraJanela, MenuAbreAJanelaComAEmpresa)
{
    EXPECT_TRUE(janelas::Existe("frmEFD_7475"));
    frmprincipal p;
    ASSERT_NE(p.item("sint_7475"), nullptr);
    EXPECT_EQ(p.item("sint_7475")->text(), Q("Inventário (Arquivo Sintegra 74 e 75)"));
    s.onModal<frmEFD_7475>([](frmEFD_7475& w) {
        EXPECT_EQ(w.windowTitle(), Q("Inventário - Sintegra - Registros 74 e 75"));
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 3, 1));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 3, 20));
        EXPECT_EQ(w.txtCdMun->text(), Q("SÃO PAULO"));  // record 10 carries the municipality's name
        EXPECT_EQ(w.txtFoneNOme->text(), "001133334444");  // as record 11 holds it: the check takes it
        EXPECT_EQ(w.txtNr->maxLength(), 5);
        EXPECT_EQ(w.txtFoneNOme->maxLength(), 12);
        return 0;
    });
    p.clicaItem("sint_7475");
    EXPECT_EQ(s.modals(), std::vector<QString>{"frmEFD_7475"});
    EXPECT_TRUE(fs::FolderExists(inst.dados() + "Sintegra"));
}

TEST_F(SintegraJanela, ContatoIncompletoNaoGeraNada)
{
    frmEFD_7475 w;
    w.Load();
    w.List1->addItem("anterior");
    const struct {
        const char* nome;
        const char* fone;  // typed key by key into the box
        const char* campo;
    } casos[] = {{"", "011333344445", "\"Responsável\""},  {"   ", "011333344445", "\"Responsável\""},
                 {"ANA", "1133334444", "\"Fone\""},        {"ANA", "(11)3333-4444", "\"Fone\""},
                 {"ANA", "000000000000", "\"Fone\""},      {"ANA", "", "\"Fone\""}};
    for (const auto& c : casos) {
        w.txtNome->setText(c.nome);
        w.txtFoneNOme->clear();
        qtenv::keyClicks(w.txtFoneNOme, c.fone);
        s.expectMsg(Q("--- ERRO --- DADOS INCOMPLETOS!\r\n"));
        w.Command1->click();
        s.verify();
        EXPECT_TRUE(s.messages().back().prompt.contains(Q(c.campo))) << c.fone;
        EXPECT_EQ(s.messages().back().title, Q("ATENÇÃO"));
    }
    EXPECT_EQ(itens(w.List1), QStringList{"anterior"});
    EXPECT_TRUE(QDir(inst.dados() + "Sintegra").entryList(QDir::Files).isEmpty());
}

// The boxes that fill fields the layout requires, emptied one at a time, and stock of products
// kept without a code or a description: refused by their labels and names before anything is
// written; never "Processado com sucesso!".
TEST_F(SintegraJanela, CamposObrigatoriosVaziosNaoGeramNada)
{
    frmEFD_7475 w;
    w.Load();
    qtenv::keyClicks(w.txtNome, "ana souza");
    const struct {
        QLineEdit* caixa;
        const char* rotulo;
    } casos[] = {{w.txtCnpj, "Cnpj"}, {w.txtNmEmp, "Razão Social"}, {w.txtIE, "Inscr.Estadual"}, {w.txtUF, "UF"},
                 {w.txtCdMun, "Cod.Municipio"}, {w.txtRua, "Endereço"}, {w.txtCEP, "Cep"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.rotulo);
        const QString antes = c.caixa->text();
        c.caixa->setText(" ");
        s.expectMsg(Q("Erro! Preencha: ") + Q(c.rotulo) + ".\r\n");
        w.Command1->click();
        s.verify();
        EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
        c.caixa->setText(antes);
    }
    inst.banco()->Execute("insert into produtos (cdbarra, dspro, un, qtde) values ('', 'Sem Codigo', 'UN', 1)");
    inst.banco()->Execute("insert into produtos (cdbarra, dspro, un, qtde) values ('D4', '  ', 'UN', 2)");
    s.expectMsg(Q("Erro! Produto(s) em estoque sem código ou sem descrição no cadastro:\r\nD4 (sem descrição)\r\n"
                  "sem código: Sem Codigo\r\nOs registros 74 e 75 sairiam com o campo vazio"));
    w.Command1->click();
    s.verify();
    for (const auto& m : s.messages())
        EXPECT_FALSE(m.prompt.contains("Processado")) << m.prompt.toStdString();
    EXPECT_TRUE(QDir(inst.dados() + "Sintegra").entryList(QDir::Files).isEmpty());

    inst.banco()->Execute("update produtos set dspro = 'Dado' where cdbarra = 'D4'");
    inst.banco()->Execute("update produtos set cdbarra = 'S5' where dspro = 'Sem Codigo'");
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + arquivo());
    w.Command1->click();
    s.verify();
    EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(arquivo()), QStringList());
}

// The window's own pre-filled boxes make a file the checker accepts, and its place is said.
TEST_F(SintegraJanela, DadosDaEmpresaBastamSoComOResponsavel)
{
    inst.banco()->Execute("update empresa set fone = '(11) 3333-4444'");
    frmEFD_7475 w;
    w.Load();
    qtenv::keyClicks(w.txtNome, "ana souza");
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + arquivo());
    w.Command1->click();
    s.verify();
    const QStringList l = text::ReadAllLines(arquivo()).value_or(QStringList());
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(arquivo()), QStringList());
    EXPECT_EQ(l[0].mid(65, 30), Q("SÃO PAULO").leftJustified(30));
    EXPECT_EQ(l[1].mid(114, 12), "001133334444");
}

TEST_F(SintegraJanela, GravaComUmEPerguntaNoMesJaGravado)
{
    // The company as the register keeps it: the postal code with its hyphen, the phone with
    // the trunk prefix (11 digits), "S/N" for the number.
    inst.banco()->Execute("update empresa set cep = '01310-100', fone = '011 3333-4444'");
    frmEFD_7475 w;
    w.Load();
    EXPECT_EQ(w.txtCEP->text(), "01310100");
    EXPECT_EQ(w.txtFone->text(), "1133334444");
    w.txtdtf->setDate({2024, 3, 31});
    w.txtNome->setText("ana souza");
    w.txtFoneNOme->setText("011333344445");
    s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + arquivo());
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.inputs().back().title, Q("SINTEGRA - INVENTÁRIO"));
    EXPECT_EQ(Var.CaminhoArquivo, arquivo());
    const QStringList l = text::ReadAllLines(arquivo()).value_or(QStringList());
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l, itens(w.List1));
    for (const QString& r : l)
        EXPECT_EQ(r.size(), 126) << r.toStdString();
    // Stock only, by description: Arruela before Caneta, in 74 and in 75.
    EXPECT_EQ(l[0].left(2) + l[1].left(2), "1011");
    EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(arquivo()), QStringList());
    EXPECT_EQ(l[0].mid(97, 10), "1133334444");
    EXPECT_EQ(l[1].mid(36, 5), "00000");
    EXPECT_EQ(l[1].mid(78, 8), "01310100");
    EXPECT_EQ(l[1].mid(86, 28), "ANA SOUZA                   ");
    EXPECT_EQ(l[2].left(2) + l[2].mid(10, 14).trimmed(), "74A1");
    EXPECT_EQ(l[3].left(2) + l[3].mid(10, 14).trimmed(), "74C3");
    EXPECT_EQ(l[3].mid(37, 13), "0000000000800");
    EXPECT_EQ(l[4].left(2) + l[4].mid(18, 14).trimmed(), "75A1");
    EXPECT_EQ(l[5].left(2) + l[5].mid(18, 14).trimmed(), "75C3");
    EXPECT_EQ(l[6].mid(30, 30), "740000000275000000029900000007");
    EXPECT_TRUE(lerArquivo(arquivo()).endsWith("1\r\n"));

    // The month again: No leaves everything as it was.
    w.List1->clear();
    s.expectMsg(Q("Já existe um arquivo dessa competência --> 3 / 2024\r\nProsseguir assim mesmo?"), dlg::vbNo);
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(w.List1->count(), 0);
    // Yes keeps the first file and writes a second one, with the time stamp.
    s.expectMsg(Q("Já existe"), dlg::vbYes).expectMsg("Processado com sucesso!").queueInput("1").expectMsg(
        Q("Arquivo gravado em "));
    w.Command1->click();
    s.verify();
    const QString segundo = inst.dados() + "Sintegra/12345678000195_032024_20240320093015.txt";
    EXPECT_EQ(Var.CaminhoArquivo, segundo);
    EXPECT_TRUE(fs::FileExists(segundo));
    EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(segundo), QStringList());
    EXPECT_EQ(text::ReadAllLines(arquivo()).value_or(QStringList()), l);
}

TEST_F(SintegraJanela, SemEstoqueEscolhaDoisEEmail)
{
    inst.banco()->Execute("delete from produtos");
    frmEFD_7475 w;
    w.Load();
    w.txtNome->setText("ANA");
    w.txtFoneNOme->setText("011333344445");
    s.expectMsg("Processado com sucesso!").queueInput("9").queueInput("2");
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.beeps(), 1);
    EXPECT_FALSE(fs::FileExists(arquivo()));
    // The path is kept even though nothing was written.
    EXPECT_EQ(Var.CaminhoArquivo, arquivo());
    ASSERT_EQ(w.List1->count(), 3);
    EXPECT_EQ(w.List1->item(2)->text().mid(30, 30), "740000000075000000009900000003");

    s.onModal<frmenviaemail>([this](frmenviaemail& m) {
        EXPECT_EQ(itens(m.List1), QStringList{arquivo()});
        EXPECT_EQ(m.txtassunto->text(), "Inventario LOJA EXEMPLO");
        EXPECT_EQ(m.txtmsg->toPlainText(), "Arquivo Sintegra com os registros 74 e 75");
        EXPECT_TRUE(m.txtpara->text().isEmpty());
        return 0;
    });
    s.expectMsg("Processado com sucesso!").queueInput("0");
    w.Command1->click();
    s.verify();
    EXPECT_TRUE(fs::FileExists(arquivo()));
    EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(arquivo()), QStringList());

    // The monitor's channel: the mail kind "INV" and the file as the attachment.
    Var.TipoEnvioEmail = "2";
    s.onModal<frmEnviaEmailACBR>([](frmEnviaEmailACBR& m) {
        EXPECT_EQ(m.TipoEmail, "INV");
        EXPECT_EQ(m.List1->count(), 1);
        EXPECT_TRUE(m.List1->item(0)->text().endsWith("_032024_20240320093015.txt"));
        return 0;
    });
    s.expectMsg(Q("Já existe"), dlg::vbYes).expectMsg("Processado com sucesso!").queueInput("0");
    w.Command1->click();
    s.verify();
    EXPECT_EQ(Var.DocValido.toString(), "INV");
    EXPECT_EQ(s.modals().back(), "frmEnviaEmailACBR");
}

// Under a January clock the clerk types last December's inventory with a short year; the file is
// that month's. A period backwards, or of a year no layout has, is refused naming the box before
// anything is listed or written.
TEST_F(SintegraJanela, PeriodoDigitadoComoOBalconistaDigita)
{
    clk::TestClock janeiro{QDateTime(QDate(2027, 1, 15), QTime(9, 0))};
    const struct {
        const char* inicio;  // typed into "Dt.Inicial"; "" keeps what the window shows
        const char* fim;     // typed into "Dt.Final"
        const char* recusa;  // "" when the file is written
        const char* periodo;  // record 10's dates
    } casos[] = {
        {"311226", "", "", "2026123120270115"},
        {"01/12/26", "31/12/26", "", "2026120120261231"},
        {"010100", "310100", "", "2000010120000131"},
        {"311227", "010127", "Erro! A data final é anterior à inicial!\r\nDt.Final: 01/01/2027 antes de Dt.Inicial: 31/12/2027", ""},
        {"311299", "", "Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nDt.Inicial: 31/12/2099", ""},
        {"", "01/01/2029", "Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nDt.Final: 01/01/2029", ""},
        {"01011999", "", "Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nDt.Inicial: 01/01/1999", ""},
        {"310226", "", "Erro! Data inválida!\r\nDt.Inicial: 310226", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicio + std::string(" - ") + c.fim);
        for (const QString& f : fs::ListFiles(inst.dados() + "Sintegra"))
            fs::DeleteFile(inst.dados() + "Sintegra/" + f);
        frmEFD_7475 w;
        ASSERT_TRUE(qtenv::showActive(&w));
        qtenv::keyClicks(w.txtNome, "ana souza");
        for (const auto& [caixa, digitado] : {std::pair{w.txtdti, c.inicio}, std::pair{w.txtdtf, c.fim}}) {
            if (!*digitado)
                continue;
            if (QString(digitado) == "310226")
                s.expectMsg(Q(c.recusa));
            caixa->setFocus(Qt::TabFocusReason);
            qtenv::typeOnScreen(caixa, Q(digitado) + "\t");
        }
        if (QString(c.inicio) == "310226") {  // refused as typed: the box keeps the month's first day
            s.verify();
            EXPECT_EQ(w.txtdti->date(), QDate(2027, 1, 1));
            continue;
        }
        const QString mes = w.txtdti->date().toString("MMyyyy");
        const QString caminho = inst.dados() + "Sintegra/12345678000195_" + mes + ".txt";
        if (!*c.recusa)
            s.expectMsg("Processado com sucesso!").queueInput("1").expectMsg(Q("Arquivo gravado em ") + caminho);
        else
            s.expectMsg(Q(c.recusa));
        w.Command1->click();
        s.verify();
        if (*c.recusa) {
            EXPECT_EQ(itens(w.List1), QStringList());
            EXPECT_TRUE(QDir(inst.dados() + "Sintegra").entryList(QDir::Files).isEmpty());
            continue;
        }
        const QStringList l = text::ReadAllLines(caminho).value_or(QStringList());
        ASSERT_FALSE(l.isEmpty());
        EXPECT_EQ(l[0].mid(107, 16), c.periodo);
        EXPECT_EQ(conferefiscal::ConfereSintegraArquivo(caminho), QStringList());
    }
}
