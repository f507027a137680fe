#include "invoice/frmsaida.h"
#include "registers/frmCadProdutoKit.h"
#include "saida_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {

struct Kit : SaidaInstall {
    Kit()
    {
        linha("produtoskit", {{"idkit", "K1"}, {"nmkit", "KIT LIMPEZA"}, {"CdPro", "789"}, {"qtde", 1.5}, {"valor", 12.5}});
        linha("produtoskit", {{"idkit", "K1"}, {"nmkit", "KIT LIMPEZA"}, {"CdPro", "790"}, {"qtde", 2}, {"valor", 3}});
        linha("produtoskit", {{"idkit", "K2"}, {"nmkit", "OUTRO"}, {"CdPro", "999"}, {"qtde", 1}, {"valor", 1}});
    }
};

// What the item save finds in the item fields: taken when the item total is written, the
// last field filled before the save is pressed.
struct ItemEnviado {
    QString cdpro, cfop, qtde, vru, vrt;
};

// Picks kit K1 in the kit window.
void EscolheKit(DialogScript& dialogs, const QString& id = "K1", const QString& nome = "KIT LIMPEZA")
{
    dialogs.onModal<frmCadProdutoKit>([id, nome](frmCadProdutoKit&) {
        EXPECT_EQ(Var.RetornoBusca.toString(), "KITP");
        Var.RetornoBusca = id;
        Var.RetornoBusca2 = nome;
        return 0;
    });
}

}  // namespace

TEST(ImportaKit, CadaComponenteVaiAoSalvarDoItem)
{
    struct Caso {
        QString ufcli, st, regime, cfop;
    };
    const Caso casos[] = {{"SP", "60", "3", "5405"}, {"MG", "60", "3", "6403"}, {"SP", "500", "1", "5405"},
                          {"SP", "00", "3", "5102"}, {"RJ", "102", "1", "6102"}};
    for (const auto& c : casos) {
        Kit inst;
        // Registers complete enough for the item save to accept each component.
        inst.linha("indibt", {{"ncm", "12345678"}, {"tribnac", 10}, {"Pfederal", 5}, {"Pestado", 5}, {"Pmun", 0}});
        for (const char* cfop : {"5405", "6403", "5102", "6102"}) {
            const bool fora = cfop[0] == '6';
            inst.linha("cfops", {{"cfop", cfop}, {"natop", "VENDA"}, {"tipo", "0 - Saída"}, {"movimenta", "1 - Sim"},
                                 {"st", "0 - Não"}, {"estado", fora ? "1 - Sim" : "0 - Não"}, {"venda", "1 - Sim"},
                                 {"ipi", "0 - Não"}, {"iss", "0 - Não"}, {"Icms", "1 - Sim"}, {"retrem", "0 - Não"},
                                 {"rement", "0 - Não"}, {"sn", "0 - Não"}});
        }
        for (const char* cod : {"789", "790"})
            inst.linha("produtos", {{"cdbarra", cod}, {"dspro", QString("PRODUTO ") + cod}, {"un", "UN"},
                                    {"ncm", "12345678"}, {"st", c.st}, {"cfop", c.st}, {"Icms", 18}, {"ipi", 0},
                                    {"pfcp", 0}, {"cstpis", "1"}, {"pis", 0}, {"cstcf", "1"}, {"cofins", 0},
                                    {"origem", "0"}, {"venda", 99}, {"qtde", 100}});
        DialogScript dialogs;
        EscolheKit(dialogs);
        dialogs.queueInput("2").expectMsg("CONFIRMA OS DADOS ABAIXO:\r\nKIT -> KIT LIMPEZA\r\nQTDE -> 2", dlg::vbYes);
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("27");
        w.txtform->setText(c.regime);
        w.txtufemite->setText("SP");
        w.txtufcli->setText(c.ufcli + " ");
        std::vector<ItemEnviado> itens;
        QObject::connect(w.txtvrt, &QLineEdit::textChanged, &w, [&] {
            if (!w.txtvrt->text().isEmpty())
                itens.push_back({w.txtCdPro->text(), w.txtcfop->text(), w.txtQtde->text(), w.txtvru->text(),
                                 w.txtvrt->text()});
        });
        w.ImportaKit();
        SCOPED_TRACE(c.ufcli.toStdString() + " " + c.st.toStdString());
        ASSERT_EQ(dialogs.inputs().size(), 1u);
        EXPECT_EQ(dialogs.inputs()[0].prompt, "Qtde de KIT:");
        EXPECT_EQ(dialogs.inputs()[0].title, "Importação de Kit de Produto");
        EXPECT_EQ(dialogs.inputs()[0].defaultText, "1");
        EXPECT_EQ(dialogs.messages().at(0).buttons, dlg::vbYesNo + dlg::vbQuestion);
        // What the save found in the fields: the kit's price, not the product's; quantities
        // times the number of kits; the CFOP by the states and the situation code.
        ASSERT_GE(itens.size(), 2u);
        EXPECT_EQ(itens[0].cdpro, "789");
        EXPECT_EQ(itens[0].cfop, c.cfop);
        EXPECT_EQ(itens[0].qtde, "3");
        EXPECT_EQ(itens[0].vru, "12,50");
        EXPECT_EQ(itens[0].vrt, "R$ 37,50");
        EXPECT_EQ(itens[1].cdpro, "790");
        EXPECT_EQ(itens[1].cfop, c.cfop);
        EXPECT_EQ(itens[1].qtde, "4");
        EXPECT_EQ(itens[1].vru, "3,00");
        EXPECT_EQ(itens[1].vrt, "R$ 12,00");
        // Each component became an item of the invoice.
        auto rs = inst.banco()->OpenRecordset(
            "select * from nf_corpo where serie = '1' and nfnr = '27' order by nritemnf");
        ASSERT_EQ(rs.RecordCount(), 2);
        EXPECT_EQ(rs["cfop"].toString(), c.cfop);
        EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), 3);
        EXPECT_DOUBLE_EQ(rs["vru"].toDouble(), 12.5);
        EXPECT_TRUE(w.Frame3->isHidden());
    }
}

// A kit is one import: a component the item save refuses (here its stock cannot cover the kits)
// takes the components saved before it, with their stock, back with it; a stock that just covers
// the kits lets the whole kit in.
TEST(ImportaKit, ComponenteRecusadoDesfazOKitInteiro)
{
    const struct {
        double estoque790;  // 2 kits need 4
        int itens;
        double estoque789, fica790;
    } casos[] = {{4, 2, 97, 0}, {3.99, 0, 100, 3.99}, {0, 0, 100, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estoque790);
        Kit inst;
        inst.linha("indibt", {{"ncm", "12345678"}, {"tribnac", 10}, {"Pfederal", 5}, {"Pestado", 5}, {"Pmun", 0}});
        inst.linha("cfops", {{"cfop", "5102"}, {"natop", "VENDA"}, {"tipo", "0 - Saída"}, {"movimenta", "1 - Sim"},
                             {"st", "0 - Não"}, {"estado", "0 - Não"}, {"venda", "1 - Sim"}, {"ipi", "0 - Não"},
                             {"iss", "0 - Não"}, {"Icms", "1 - Sim"}, {"retrem", "0 - Não"}, {"rement", "0 - Não"},
                             {"sn", "0 - Não"}});
        for (const auto& [cod, qtde] : {std::pair{"789", 100.0}, std::pair{"790", c.estoque790}})
            inst.linha("produtos", {{"cdbarra", cod}, {"dspro", QString("PRODUTO ") + cod}, {"un", "UN"},
                                    {"ncm", "12345678"}, {"st", "00"}, {"cfop", "00"}, {"Icms", 18}, {"ipi", 0},
                                    {"pfcp", 0}, {"cstpis", "1"}, {"pis", 0}, {"cstcf", "1"}, {"cofins", 0},
                                    {"origem", "0"}, {"venda", 99}, {"qtde", qtde}});
        DialogScript dialogs;
        EscolheKit(dialogs);
        dialogs.queueInput("2").expectMsg("CONFIRMA OS DADOS ABAIXO:", dlg::vbYes);
        if (c.itens == 0)
            dialogs.expectMsg("Estoque insuficiente!").expectMsg("IMPORTAÇÃO CANCELADA!\rNenhum item do kit foi importado.");
        frmsaida w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtnfnr->setText("27");
        w.txtform->setText("3");
        w.txtufemite->setText("SP");
        w.txtufcli->setText("SP");
        w.ImportaKit();
        dialogs.verify();
        auto d = inst.banco();
        EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where serie = '1' and nfnr = '27'").toInt(), c.itens);
        EXPECT_DOUBLE_EQ(d->Scalar("select qtde from produtos where cdbarra = '789'").toDouble(), c.estoque789);
        EXPECT_DOUBLE_EQ(d->Scalar("select qtde from produtos where cdbarra = '790'").toDouble(), c.fica790);
        EXPECT_TRUE(w.Frame3->isHidden());
    }
}

TEST(ImportaKit, DesistenciasNaoMudamANota)
{
    struct Caso {
        const char* nome;
        bool escolhe;
        std::function<void(DialogScript&)> roteiro;
        int perguntas;
    };
    const Caso casos[] = {
        {"nenhum kit escolhido", false, [](DialogScript&) {}, 0},
        {"vazio e texto perguntam de novo, cancelar sai", true,
         [](DialogScript& d) { d.queueInput("").queueInput("abc").queueInputCancel(); }, 3},
        {"zero", true,
         [](DialogScript& d) { d.queueInput("0").expectMsg("--- ERRO --- QTDE NÃO PODE SER MENOR E/OU IGUAL A ZERO!"); }, 1},
        {"negativo", true, [](DialogScript& d) { d.queueInput("-1").expectMsg("QTDE NÃO PODE SER MENOR"); }, 1},
        {"nao confirma", true, [](DialogScript& d) { d.queueInput("1").expectMsg("CONFIRMA OS DADOS", dlg::vbNo); }, 1},
    };
    for (const auto& c : casos) {
        Kit inst;
        DialogScript dialogs;
        if (c.escolhe)
            EscolheKit(dialogs);
        else
            dialogs.onModal<frmCadProdutoKit>([](frmCadProdutoKit&) { return 0; });
        c.roteiro(dialogs);
        frmsaida w;
        w.Load();
        w.txtCdPro->clear();
        w.ImportaKit();
        EXPECT_EQ(int(dialogs.inputs().size()), c.perguntas) << c.nome;
        EXPECT_EQ(w.txtCdPro->text(), "") << c.nome;
        EXPECT_EQ(w.txtvrt->text(), "") << c.nome;
        EXPECT_EQ(dialogs.modals().size(), 1u) << c.nome;
    }
}

TEST(Transportador, EscolhaCopiaDocumentoEEndereco)
{
    SaidaInstall inst;
    const QString nomeLongo = "TRANSPORTES RAPIDOS DO INTERIOR PAULISTA LTDA";  // 45 characters
    const qint64 cnpj = inst.linha("clientes", {{"tipo", "T"}, {"nmcli", nomeLongo}, {"cpf", "12.345.678/0001-95"},
                                                {"RG", "110042490114"}, {"rua", "RUA A"}, {"nr", "10"},
                                                {"cidade", "CAMPINAS"}, {"uf", "SP"}});
    const qint64 cpf = inst.linha("clientes", {{"tipo", "T"}, {"nmcli", "JOSE"}, {"cpf", "123.456.789-09"},
                                               {"rua", "RUA B"}, {"nr", "2"}, {"cidade", "SANTOS"}, {"uf", "SP"}});
    const qint64 semMascara = inst.linha("clientes", {{"tipo", "T"}, {"nmcli", "SEM MASCARA"}, {"cpf", "11222333000181"}});
    const qint64 cliente = inst.linha("clientes", {{"tipo", "C"}, {"nmcli", "CLIENTE"}, {"cpf", "111.444.777-35"}});
    // A CNPJ with letters, as the register keeps it now and as an earlier release kept it.
    const qint64 letras = inst.linha("clientes", {{"tipo", "T"}, {"nmcli", "LETRAS"}, {"cpf", "M4Q8ZB7W000166"}});
    const qint64 letrasMascara =
        inst.linha("clientes", {{"tipo", "T"}, {"nmcli", "LETRAS MASCARA"}, {"cpf", "MG.7K2.P9Q/0001-99"}});
    auto linha = [](const QString& nome, qint64 cod) {
        return nome.left(40).leftJustified(40, u' ') + "|" + QString::number(cod);
    };
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtcdtra->clear();
    for (auto [nome, cod] : std::vector<std::pair<QString, qint64>>{
             {nomeLongo, cnpj}, {"JOSE", cpf}, {"SEM MASCARA", semMascara}, {"CLIENTE", cliente}, {"APAGADO", 9999},
             {"LETRAS", letras}, {"LETRAS MASCARA", letrasMascara}})
        w.txtcdtra->addItem(linha(nome, cod));

    struct Caso {
        int indice;
        QString cpf, rg, rua, cidade, uf;
    };
    const Caso casos[] = {
        {0, "12345678000195", "110042490114", "RUA A 10", "CAMPINAS", "SP"},
        {1, "12345678909", "", "RUA B 2", "SANTOS", "SP"},
        {2, "11222333000181", "", " ", "", ""},
        {3, "", "", "", "", ""},  // a customer is no carrier
        {4, "", "", "", "", ""},  // deleted since the list was filled
        {5, "M4Q8ZB7W000166", "", " ", "", ""},
        {6, "MG7K2P9Q000199", "", " ", "", ""},
    };
    for (const auto& c : casos) {
        w.txtcpftra->setText("X");
        w.txtruatra->setText("X");
        w.txtcdtra->setCurrentIndex(c.indice);
        w.txtcdtra_Click();
        SCOPED_TRACE(c.indice);
        EXPECT_EQ(w.txtcpftra->text(), c.cpf);
        EXPECT_EQ(w.txtrgtra->text(), c.rg);
        EXPECT_EQ(w.txtruatra->text(), c.rua);
        EXPECT_EQ(w.txtcidadetra->text(), c.cidade);
        EXPECT_EQ(w.txtuftra->text(), c.uf);
    }
    EXPECT_EQ(linha(nomeLongo, cnpj).indexOf('|'), 40);
}
