// Model-1 printing: the two layouts against golden pages, the frame (nature of operation,
// operation type, the target of porta.ini) and the refusals.
#include "invoice/frmsaida.h"
#include "invoice/impressao_modelo1.h"
#include "platform/text.h"
#include "saida_fixture.h"
#include "testpaths.h"

#include <QComboBox>
#include <functional>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString Golden = QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/impressao/");

QByteArray LeArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The page as lines (the CR LF of each line taken off).
QStringList Linhas(const QByteArray& bytes)
{
    QStringList l = text::DecodeCp1252(bytes).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The column (from 1) where text starts on the line; 0 when absent.
int Coluna(const QString& linha, const QString& texto)
{
    return int(linha.indexOf(texto)) + 1;
}

struct ImpressaoInstall : SaidaInstall {
    QString alvo;

    explicit ImpressaoInstall(const QString& layout, const QString& linhasForm = QStringLiteral("20"))
    {
        escreveDados("nf.ini", {linhasForm, layout});
        alvo = root() + "impressora.prn";
        escrevePrograma("porta.ini", {alvo});
        linha("cfops", {{"cfop", "5102"}, {"natop", "VENDA DE MERCADORIA  "}, {"tipo", "0 - Saída"}});
        linha("cfops", {{"cfop", "6102"}, {"natop", "VENDA FORA DO ESTADO"}, {"tipo", "0 - Saída"}});
        linha("cfops", {{"cfop", "1202"}, {"natop", "DEVOLUCAO DE VENDA"}, {"tipo", "1 - Entrada"}});
        // The shipped database holds the company's one row.
        banco()->Execute("update empresa set rua = ?, nr = ?, bairro = ?, cep = ?, cidade = ?, uf = ?, fone = ?",
                         {"RUA DAS FLORES", "100", "CENTRO", "13400-000", "PIRACICABA", "SP", "(19)3422-0000"});
    }

    void item(int nr, const QString& cdbarra, const QString& dspro, const QString& cfop,
              const QString& st, const QString& un, double qtde, double vru, double icms,
              const QString& nfnr = QStringLiteral("123")) const
    {
        linha("nf_corpo", {{"NrItemNF", nr}, {"serie", "1"}, {"nfnr", nfnr}, {"tipoprod", "P"},
                           {"cdbarra", cdbarra}, {"dspro", dspro}, {"cfop", cfop}, {"origem", "0"},
                           {"st", st}, {"un", un}, {"qtde", qtde}, {"vru", vru},
                           {"vrt", qtde * vru}, {"Icms", icms}});
    }

    void itensPadrao() const
    {
        item(1, "789100", "PARAFUSO SEXTAVADO INOX 10MM X 50MM CX100", "5102", "00", "CX",
             2.5, 10.5, 18);
        item(2, "123", "ARRUELA LISA", "6102", "10", "UN", 100, 0.35, 12);
        item(3, "55", "CHAVE DE BOCA", "5102", "00", "PC", 2, 1234.5, 0);
    }

    QStringList pagina() const { return Linhas(LeArquivo(alvo)); }
};

// 100 characters: three pieces in layout 01, two in layout 02.
const QString Mensagem = QStringLiteral("PEDIDO 4471 - ENTREGA NO DEPOSITO DOS FUNDOS. "
                                        "NAO ACEITAMOS DEVOLUCAO APOS 7 DIAS DA ENTREGA DA MERC");

// The invoice as the window holds it when the final save calls the printing.
void PreencheJanela(frmsaida& w)
{
    w.txtSerie->setText("1");
    w.txtnfnr->setText("123");
    w.txtCdCli->setText("45");
    w.txtNmCli->setText("COMERCIAL AGRICOLA BOA VISTA LTDA");
    w.txtcpfcli->setText("12.345.678/0001-95");
    w.txtdte->setDate(QDate(2024, 3, 5));
    w.txtdts->setDate(QDate(2024, 3, 6));
    w.txthr->setText("14:30");
    w.txtruacli->setText("AV BRASIL");
    w.txtnrcli->setText("1500");
    w.txtbairrocli->setText("JARDIM EUROPA NORTE");
    w.txtcepcli->setText("13400-100");
    w.txtcidadecli->setText("PIRACICABA");
    w.txtufcli->setText("SP");
    w.txtfonecli->setText("(19)3433-1234");
    w.txtrgcli->setText("535.123.456.789");
    w.txtbcicms->setText("R$ 2.534,25");
    w.txtvricms->setText("R$ 8,93");
    w.txtbcicmsst->setText("R$ 0,00");
    w.txtvricmsst->setText("R$ 0,00");
    w.txtvrtlprod->setText("R$ 2.530,25");
    w.txtvrtlprodf->setText("R$ 2.530,25");
    w.txtvrfrete->setText("R$ 4,00");
    w.txtvrseg->setText("R$ 0,00");
    w.txtoutrasdesp->setText("R$ 0,00");
    w.txtvripi->setText("R$ 0,00");
    w.txtVrNF->setText("R$ 2.524,25");
    w.txtvrdesc->setText("R$ 10,00");
    w.txtcdtra->addItem(QStringLiteral("TRANSPORTADORA RAPIDA DO INTERIOR LTDA  |7"));
    w.txtcdtra->setCurrentIndex(w.txtcdtra->count() - 1);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("1", Qt::MatchStartsWith));
    w.txtPlaca->setText("ABC1D23");
    w.txtUFPlaca->setText("SP");
    w.txtcpftra->setText("98.765.432/0001-10");
    w.txtruatra->setText("RODOVIA SP 304 KM 12 GALPAO 4 FUNDOS");
    w.txtcidadetra->setText("AMERICANA");
    w.txtuftra->setText("SP");
    w.txtrgtra->setText("165.001.002.003");
    w.txtqtdev->setText("3");
    w.txtespecie->setText("CAIXA");
    w.txtmarca->setText("PROPRIA");
    w.txtnumero->setText("1 A 3");
    w.txtpl->setText("12,500");
    w.txtpb->setText("13,000");
    w.txtmsg2->setPlainText(Mensagem);
}

void ConfereGolden(const ImpressaoInstall& inst, const QString& nome)
{
    const QByteArray obtido = LeArquivo(inst.alvo);
    const QByteArray esperado = LeArquivo(Golden + nome);
    if (obtido != esperado) {
        QFile f(QStringLiteral(NORDELIX_BINARY_DIR "/") + nome + QStringLiteral(".obtido"));
        if (f.open(QIODevice::WriteOnly))
            f.write(obtido);
    }
    ASSERT_FALSE(esperado.isEmpty()) << "golden file missing: " << nome.toStdString();
    EXPECT_EQ(obtido, esperado) << "page written to " NORDELIX_BINARY_DIR "/" << nome.toStdString() << ".obtido";
}

}  // namespace

TEST(ImpressaoModelo, Layout01ComTresItensEmFormularioDeVinteLinhas)
{
    ImpressaoInstall inst(QStringLiteral("01 - Modelo 1/1A"));
    inst.itensPadrao();
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    PreencheJanela(w);
    dialogs.expectMsg("Imprimir?", dlg::vbYes);
    w.ImprimeNota();
    EXPECT_TRUE(w.isUnloaded());
    ConfereGolden(inst, QStringLiteral("modelo01.txt"));

    const QStringList p = inst.pagina();
    ASSERT_EQ(p.size(), 43 + 20 + 1 + 1);  // the nature pushes the CFOP to a line of its own
    EXPECT_EQ(Coluna(p[3], "X"), 53);
    EXPECT_EQ(Coluna(p[3], "000123"), 70);
    EXPECT_EQ(p[8], QStringLiteral("VENDA DE MERCADORIA / VENDA FORA DO ESTADO"));
    EXPECT_EQ(p[9], QString(24, ' ') + "5102");
    // Items on lines 19 to 21 (one further down here), then 17 blank lines and 2 more.
    EXPECT_EQ(p[19].mid(7, 33), QStringLiteral("PARAFUSO SEXTAVADO INOX 10MM X 50"));
    EXPECT_EQ(p[19].mid(40, 3), QStringLiteral("   "));
    EXPECT_EQ(Coluna(p[19], "000"), 44);
    EXPECT_EQ(Coluna(p[19], " 2,5 "), 52);
    EXPECT_EQ(Coluna(p[19], "10,50"), 60);
    EXPECT_EQ(Coluna(p[19], "26,25"), 69);
    EXPECT_EQ(Coluna(p[19], " 18 "), 78);
    EXPECT_EQ(Coluna(p[21], "2.469,00"), 69);
    for (int i = 22; i < 22 + 17 + 2; ++i)
        EXPECT_TRUE(p[i].isEmpty()) << i;
    EXPECT_EQ(Coluna(p[41], "R$ 2.534,25"), 1);
    // Message of 100 characters: pieces 1-43, 44-86 and 87-100, 5 blank lines, 2 more.
    const int msg = 53;
    ASSERT_EQ(Mensagem.size(), 100);
    EXPECT_EQ(p[msg], Mensagem.left(43));
    EXPECT_EQ(p[msg + 1], Mensagem.mid(43, 43));
    EXPECT_EQ(p[msg + 2], Mensagem.mid(86));
    for (int i = msg + 3; i < msg + 10; ++i)
        EXPECT_TRUE(p[i].isEmpty()) << i;
    EXPECT_EQ(p[msg + 10], QString(69, ' ') + "000123");
    EXPECT_EQ(p.last(), QStringLiteral("\f"));
}

TEST(ImpressaoModelo, Layout02ComDuasParcelasEDesconto)
{
    ImpressaoInstall inst(QStringLiteral("02 - Modelo 1/1A condensado"));
    inst.itensPadrao();
    inst.linha("faturas", {{"serie", "1"}, {"nfnr", "123"}, {"fatnr", "123B"}, {"dtv", QDate(2024, 5, 5)},
                           {"valor", 1262.12}});
    inst.linha("faturas", {{"serie", "1"}, {"nfnr", "123"}, {"fatnr", "123A"}, {"dtv", QDate(2024, 4, 5)},
                           {"valor", 1262.13}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    PreencheJanela(w);
    dialogs.expectMsg("Imprimir?", dlg::vbYes);
    w.ImprimeNota();
    ConfereGolden(inst, QStringLiteral("modelo02.txt"));

    const QStringList p = inst.pagina();
    ASSERT_EQ(p.size(), 63);
    const QString si = QStringLiteral("\x0F");
    const QString dc2 = QStringLiteral("\x12");
    // The mode character does not count toward the columns.
    EXPECT_TRUE(p[1].startsWith(dc2 + QString(20, ' ') + "RUA DAS FLORES 100"));
    EXPECT_EQ(Coluna(p[1].mid(1), "X"), 52);
    EXPECT_EQ(p[6], dc2 + "VENDA DE MERCADORIA / VENDA FORA DO ESTADO");
    // Instalments in due-date order; two of them leave line 18 with blanks only.
    EXPECT_EQ(Coluna(p[16].mid(1), "05/04/2024"), 5);
    EXPECT_EQ(Coluna(p[16].mid(1), "R$ 1.262,13"), 21);
    EXPECT_EQ(Coluna(p[16].mid(1), "05/05/2024"), 44);
    EXPECT_EQ(p[17].mid(1).trimmed(), QString());
    EXPECT_TRUE(p[17].startsWith(si));
    // Items, then the discount line, then blank lines to 17.
    EXPECT_EQ(Coluna(p[21].mid(1), "CFOP:5102"), 59);
    EXPECT_EQ(Coluna(p[21].mid(1), "2,500"), 81);  // "#,##0.000" at 81
    EXPECT_EQ(Coluna(p[23].mid(1), "  1.234,50"), 94);
    EXPECT_EQ(p[24], si + QString(7, ' ') + "DESCONTO ESPECIAL" + QString(85, ' ') + "    -10,00");
    for (int i = 25; i < 38; ++i)
        EXPECT_TRUE(p[i].isEmpty()) << i;
    EXPECT_EQ(p[40], dc2 + "2.534,25" + QString(10, ' ') + "8,93" + QString(11, ' ') + "0,00" +
                         QString(11, ' ') + "0,00" + QString(13, ' ') + "2.530,25");
    EXPECT_EQ(p[45], dc2 + "O PROPRIO" + QString(37, ' ') + "1");
    EXPECT_EQ(p[52], si + Mensagem.left(50));
    EXPECT_EQ(p[53], si + Mensagem.mid(50, 50));
    EXPECT_EQ(p[54], si);
    EXPECT_EQ(p[61], dc2 + QString(73, ' ') + "000123");
    EXPECT_EQ(p[62], QStringLiteral("\f"));
}

TEST(ImpressaoModelo, Layout02SeisParcelasDezoitoItensESemMensagem)
{
    ImpressaoInstall inst(QStringLiteral("02"));
    for (int i = 1; i <= 18; ++i)
        inst.item(i, QString::number(i), "ITEM", "5102", "00", "UN", 1, 1, 18);
    for (int i = 1; i <= 6; ++i)
        inst.linha("faturas", {{"serie", "1"}, {"nfnr", "123"}, {"dtv", QDate(2024, i, 10)}, {"valor", 3}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("123");
    w.txtdte->setDate(QDate(2024, 1, 2));
    w.txtdts->setDate(QDate(2024, 1, 2));
    dialogs.expectMsg("Imprimir?", dlg::vbYes);
    w.ImprimeNota();

    const QStringList p = inst.pagina();
    ASSERT_EQ(p.size(), 64);  // 18 items: the page grows by one line
    EXPECT_TRUE(p[17].contains("10/04/2024"));
    for (const QString& l : p)
        EXPECT_FALSE(l.contains("10/05/2024") || l.contains("10/06/2024"));
    for (int i = 21; i < 21 + 18; ++i)
        EXPECT_TRUE(p[i].contains("CFOP:5102")) << i;
    EXPECT_TRUE(p[39].isEmpty());
    for (int i = 53; i < 58; ++i)
        EXPECT_EQ(p[i], QStringLiteral("\x0F")) << i;
}

TEST(ImpressaoModelo, ColunasDoModeloDeImpressao)
{
    struct Caso {
        const char* nome;
        std::function<void(saida::LinhaImpressa&)> monta;
        QStringList esperado;
    };
    const std::vector<Caso> casos = {
        {"coluna 0 vale 1", [](saida::LinhaImpressa& l) { l.em(0, "A"); }, {"A"}},
        {"brancos ate n-1", [](saida::LinhaImpressa& l) { l.em(1, "AB").em(5, "C"); }, {"AB  C"}},
        {"n-1 caracteres: segue direto", [](saida::LinhaImpressa& l) { l.em(1, "ABCD").em(5, "E"); },
         {"ABCDE"}},
        {"n caracteres: nova linha", [](saida::LinhaImpressa& l) { l.em(1, "ABCDE").em(5, "F"); },
         {"ABCDE", "    F"}},
        {"segue sem coluna", [](saida::LinhaImpressa& l) { l.em(3, "A").segue("B").segue(" C"); },
         {"  AB C"}},
    };
    for (const Caso& c : casos) {
        QStringList saida;
        saida::LinhaImpressa l(saida);
        c.monta(l);
        l.fim();
        EXPECT_EQ(saida, c.esperado) << c.nome;
    }
    // The mode character opens the line and does not count toward the columns.
    QStringList saida;
    saida::LinhaImpressa(saida, saida::ModoCondensado).em(0, "A").em(3, "B").fim();
    EXPECT_EQ(saida, QStringList{QStringLiteral("\x0F") + "A B"});

    EXPECT_EQ(saida::NumeroSemMascara(2.5), QStringLiteral(" 2,5 "));
    EXPECT_EQ(saida::NumeroSemMascara(-3), QStringLiteral("-3 "));
    EXPECT_EQ(saida::NumeroSemMascara(QVariant(QMetaType(QMetaType::Double))), QString());
    EXPECT_EQ(saida::Direita10("12,50"), QStringLiteral("     12,50"));
    EXPECT_EQ(saida::Direita10("123.456.789,00"), QStringLiteral("123.456.78"));
}

TEST(ImpressaoModelo, NaturezaDaOperacao)
{
    SaidaInstall inst;
    const QString n57 = QStringLiteral("REMESSA PARA CONSERTO DE EQUIPAMENTO DE TERCEIROS EM GAR");  // 56
    inst.linha("cfops", {{"cfop", "5102"}, {"natop", "VENDA DE MERCADORIA  "}, {"tipo", "0 - Saída"}});
    inst.linha("cfops", {{"cfop", "6202"}, {"natop", "  DEVOLUCAO DE COMPRA"}, {"tipo", "1 - Entrada"}});
    inst.linha("cfops", {{"cfop", "5915"}, {"natop", n57 + "A"}, {"tipo", "0 - Saída"}});
    inst.linha("cfops", {{"cfop", "5916"}, {"natop", "RETORNO"}, {"tipo", "0 - Saída"}});
    struct Caso {
        const char* nome;
        QStringList cfops;
        saida::NaturezaOperacao::Situacao situacao;
        QString natureza;
        QString tipo;
    };
    const std::vector<Caso> casos = {
        {"um CFOP, aparado", {"5102", "5102"}, saida::NaturezaOperacao::Ok, "VENDA DE MERCADORIA", "0"},
        {"dois CFOPs: tipo do ultimo", {"5102", "6202"}, saida::NaturezaOperacao::Ok,
         "VENDA DE MERCADORIA / DEVOLUCAO DE COMPRA", "1"},
        // 57 characters, " / " and more: cut at 60 and trimmed, so 59 remain.
        {"mais de 60 caracteres", {"5915", "5916"}, saida::NaturezaOperacao::Ok, n57 + "A /", "0"},
        {"sem itens", {}, saida::NaturezaOperacao::SemItens, {}, {}},
        {"CFOP fora do cadastro", {"5102", "5405"}, saida::NaturezaOperacao::CfopInexistente, {}, {}},
    };
    int nota = 1;
    for (const Caso& c : casos) {
        const QString nr = QString::number(nota++);
        int i = 1;
        for (const QString& cfop : c.cfops)
            inst.linha("nf_corpo", {{"NrItemNF", i++}, {"serie", "1"}, {"nfnr", nr}, {"tipoprod", "P"}, {"cfop", cfop}});
        auto d = inst.banco();
        auto distintos = d->OpenRecordset("select distinct cfop from nf_corpo where serie = ? and nfnr = ? order by cfop",
                                          {"1", nr});
        auto cadastro = d->OpenRecordset("select * from cfops order by cfop");
        const auto r = saida::CalculaNatureza(distintos, cadastro);
        EXPECT_EQ(r.situacao, c.situacao) << c.nome;
        EXPECT_EQ(r.natureza, c.natureza) << c.nome;
        if (c.situacao == saida::NaturezaOperacao::Ok) {
            EXPECT_EQ(r.tipo, c.tipo) << c.nome;
        }
    }
    EXPECT_EQ((n57 + "A /").size(), 59);
}

TEST(ImpressaoModelo, EntradaUltimaLinhaDoNfIniEReimpressaoSubstituiOArquivo)
{
    // nf.ini with three lines: the last one gives the layout, line 1 the item lines.
    ImpressaoInstall inst(QStringLiteral("01 - Modelo 1"), QStringLiteral("5"));
    inst.escreveDados("nf.ini", {"5", "00 - NFe", "01 - Modelo 1"});
    inst.itensPadrao();
    inst.item(1, "9", "DEVOLVIDO", "1202", "00", "UN", 1, 1, 0, "124");
    DialogScript dialogs;
    {
        frmsaida w;
        w.Load();
        PreencheJanela(w);
        dialogs.expectMsg("Imprimir?", dlg::vbYes);
        w.ImprimeNota();
    }
    const QByteArray primeira = LeArquivo(inst.alvo);
    {
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("124");
        dialogs.expectMsg("Imprimir?", dlg::vbYes);
        w.ImprimeNota();
    }
    const QStringList p = inst.pagina();
    ASSERT_EQ(p.size(), 43 + 5 + 1);  // only the last invoice printed
    EXPECT_EQ(Coluna(p[3], "X"), 63);  // an incoming operation
    EXPECT_EQ(p[8], QStringLiteral("DEVOLUCAO DE VENDA") + QString(6, ' ') + "1202");
    EXPECT_EQ(Coluna(p[18], "DEVOLVIDO"), 8);
    EXPECT_TRUE(p[19].isEmpty());

    // A reprint of the first invoice gives the same page as its first print.
    {
        frmsaida w;
        w.Load();
        PreencheJanela(w);
        dialogs.expectMsg("Imprimir?", dlg::vbYes);
        w.ImprimeNota();
    }
    EXPECT_EQ(LeArquivo(inst.alvo), primeira);
    EXPECT_EQ(Linhas(primeira).size(), 43 + 5 + 1 + 1);
}

TEST(ImpressaoModelo, RecusasNaoTocamNoAlvoEFechamAJanela)
{
    struct Caso {
        const char* nome;
        QString nfIni;        // last line of nf.ini
        QString nota;         // invoice number in the window
        bool resposta;        // "Imprimir?" answered Yes
        QString mensagem;     // "" when no message follows
    };
    const std::vector<Caso> casos = {
        {"resposta nao", "01", "123", false, {}},
        {"modelo nao definido", "03 - outro", "123", true, "Modelo não definido!"},
        {"nota sem itens", "01", "999", true, "Erro ao identificar a natureza da operação!"},
        {"CFOP fora do cadastro", "02", "125", true, "CFOP inexistente! Operação Cancelada!"},
    };
    for (const Caso& c : casos) {
        ImpressaoInstall inst(c.nfIni);
        inst.itensPadrao();
        inst.item(1, "1", "X", "5405", "60", "UN", 1, 1, 0, "125");
        ASSERT_TRUE(text::WriteAllLines(inst.alvo, {"PAGINA ANTERIOR"}));
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        PreencheJanela(w);
        w.txtnfnr->setText(c.nota);
        dialogs.expectMsg("Imprimir?", c.resposta ? dlg::vbYes : dlg::vbNo);
        if (!c.mensagem.isEmpty())
            dialogs.expectMsg(c.mensagem);
        w.ImprimeNota();
        dialogs.verify();
        EXPECT_TRUE(w.isUnloaded()) << c.nome;
        EXPECT_EQ(LeArquivo(inst.alvo), QByteArray("PAGINA ANTERIOR\r\n")) << c.nome;
    }
}

TEST(ImpressaoModelo, AlvoDaImpressao)
{
    // porta.ini missing, and a target in a folder that does not exist.
    for (bool semPorta : {true, false}) {
        ImpressaoInstall inst(QStringLiteral("01"));
        inst.itensPadrao();
        if (semPorta)
            QFile::remove(inst.programa() + "porta.ini");
        else
            inst.escrevePrograma("porta.ini", {inst.root() + "nao/existe/lpt.prn"});
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        PreencheJanela(w);
        dialogs.expectMsg("Imprimir?", dlg::vbYes);
        dialogs.expectMsg(semPorta ? "porta.ini" : "Não foi possível imprimir");
        w.ImprimeNota();
        EXPECT_TRUE(w.isUnloaded());
    }
    // A relative name lands in the program folder; Windows separators are turned.
    EXPECT_EQ(saida::AlvoImpressao(" LPT1 ", "/prog/"), QStringLiteral("/prog/LPT1"));
    EXPECT_EQ(saida::AlvoImpressao("impressao\\nota.prn", "/prog/"), QStringLiteral("/prog/impressao/nota.prn"));
    EXPECT_EQ(saida::AlvoImpressao("/dev/usb/lp0", "/prog/"), QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(saida::AlvoImpressao("", "/prog/"), QString());
    // A device is written directly (no temporary file beside it).
    QString erro;
    EXPECT_TRUE(saida::EnviaImpressao("/dev/null", {"A", "\f"}, &erro)) << erro.toStdString();
}
