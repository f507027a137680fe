#include "shell/linhacomando.h"
#include "shell/settings.h"
#include "support/temp_install.h"

#include <gtest/gtest.h>

namespace {

TEST(LinhaComando, CamposDaRequisicao)
{
    struct Caso {
        const char* linha;
        const char* id;
        const char* serie;
        const char* numero;
        const char* acao;
        const char* doc;
        const char* chamador;
        const char* nrDoc;
        double vrDoc;
        const char* modo;
        bool erro;
    };
    const Caso casos[] = {
        {"/123/1/456/N/11144477735/MS/0/3000", "123", "1", "456", "N", "11144477735", "MS", "0", 30, "I", false},
        {"/77/2/10/T/11222333000181/MSE/555/1250", "77", "2", "10", "T", "11222333000181", "MSE", "555", 12.5, "I", false},
        {"/9/1/3/N//MSC/42/999", "9", "1", "3", "N", "", "MSC", "42", 0, "I", false},
        {"/9/1/3/N//QRVL/42/999", "9", "1", "3", "N", "", "QRVL", "0", 0, "I", false},
        {"", "", "", "", "", "", "", "0", 0, "N", false},
        {"/abc/1/2/N", "abc", "1", "2", "N", "", "", "0", 0, "N", false},
        // A request id that is not a bounded run of digits could name any answer file.
        {"/../../x/1/2/N", "..", "..", "x", "1", "2", "N", "0", 0, "N", false},
        {"/1e5/1/2/N", "1e5", "1", "2", "N", "", "", "0", 0, "N", false},
        // A masked CNPJ shifts the later fields: refused.
        {"/5/1/2/N/11.222.333/0001-81/MS", "5", "1", "2", "N", "11.222.333", "0001-81", "0", 0, "I", true},
        {"/5/1/abc/N", "5", "1", "abc", "N", "", "", "0", 0, "I", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha);
        const auto r = linhacomando::Interpreta(c.linha);
        EXPECT_EQ(r.IdRequisicao, c.id);
        EXPECT_EQ(r.SerieRequisicao, c.serie);
        EXPECT_EQ(r.NumeroRequisicao, c.numero);
        EXPECT_EQ(r.AcaoRequisicao, c.acao);
        EXPECT_EQ(r.CpfCnpjRequisicao, c.doc);
        EXPECT_EQ(r.SistemaChamador, c.chamador);
        EXPECT_EQ(r.NrDocOrigem, c.nrDoc);
        EXPECT_DOUBLE_EQ(r.VrDocOrigem, c.vrDoc);
        EXPECT_EQ(r.ModoIntegracao, c.modo);
        EXPECT_EQ(!r.erro.isEmpty(), c.erro) << r.erro.toStdString();
        EXPECT_EQ(r.brutos.size(), 9);
    }
}

TEST(Configuracoes, ArquivosAusentesDaoOsPadroes)
{
    TempInstall inst;
    QFile::remove(inst.dados() + "ambiente.ini");
    settings::CarregaConfiguracoes();
    EXPECT_EQ(Var.UsaBaseExterna, "");
    EXPECT_EQ(Var.TipoIntegracao, "");
    EXPECT_EQ(Var.SemGtin, "0");
    EXPECT_EQ(Var.UsaCest, "");
    EXPECT_EQ(Var.ModuloReceituario, "0");
    EXPECT_EQ(Var.LeiMonofasica, "0");
    EXPECT_EQ(Var.CstPisMono, "4");
    EXPECT_EQ(Var.PPisMono, "0");
    EXPECT_EQ(Var.CstCofinsMono, "4");
    EXPECT_EQ(Var.PCofinsMono, "0");
    EXPECT_EQ(Var.PedeNrConversao, 0);
    EXPECT_EQ(Var.InformaNrConversao, "N");
    EXPECT_EQ(Var.UsaPartilhaIcms, "0");
    EXPECT_EQ(Var.HorarioVerao, "0");
    EXPECT_EQ(Var.FusoHorario, "-03:00");
    EXPECT_EQ(Var.Ambiente, "");
    EXPECT_EQ(Var.FormaEmissao, "0");
    EXPECT_EQ(Var.ImpressorDanfe, "0");
    EXPECT_EQ(Var.LogotipoDanfe, "NT");
    EXPECT_EQ(Var.TipoEnvioEmail, "0");
    EXPECT_FALSE(Var.CteHabilitado);
    EXPECT_FALSE(Var.ControleAcesso);
    EXPECT_EQ(settings::BannerAmbiente(Var.Ambiente), "**** AMBIENTE NÃO DEFINIDO ****");
}

TEST(Configuracoes, LeArquivosComoOSistemaGrava)
{
    TempInstall inst;
    inst.escreveDados("dadosext.ini", {" 1 - Sim"});
    inst.escrevePrograma("caminho.txt", {"  C:\\base\\produtos.mdb  "});
    inst.escreveDados("nf.ini", {"25", "01 - Modelo 1"});
    inst.escreveDados("evGTIN.txt", {"0", "1"});
    inst.escreveDados("CodCEST.ini", {" 1 "});
    inst.escreveDados("ra.txt", {" 1"});
    inst.escreveDados("LeiMono.txt", {"1 - Ativada"});
    inst.escreveDados("PisMono.txt", {"04|1,65|04|7,6"});
    inst.escreveDados("LanNrConvNFE.txt", {"2"});
    inst.escreveDados("PartilhaICMS.ini", {"1"});
    inst.escreveDados("HrVerao.ini", {"S"});
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    inst.escreveDados("FormaOstrev.ini", {"2"});
    inst.escreveDados("SisPrintDanfe.txt", {"1 - Acbr"});
    inst.escreveDados("logotipo.ini", {"C:\\logo.jpg"});
    inst.escreveDados("email.ini", {"loja@exemplo.com.br|2", "", "smtp", "587", "loja"});
    inst.escreveDados("ProcCte.txt", {"0", "1"});
    inst.escreveDados("AcessControl.Ini", {"1 - Ativado"});
    settings::CarregaConfiguracoes();
    EXPECT_EQ(Var.UsaBaseExterna, "S");
    EXPECT_EQ(Var.CaminhoBaseExterna, "C:/base/produtos.mdb");
    EXPECT_EQ(Var.TipoIntegracao, "01");
    EXPECT_EQ(Var.SemGtin, "1");
    EXPECT_EQ(Var.UsaCest, "1");
    EXPECT_EQ(Var.ModuloReceituario, "1");
    EXPECT_EQ(Var.LeiMonofasica, "1");
    EXPECT_EQ(Var.CstPisMono, "4");
    EXPECT_EQ(Var.PPisMono, "1,65");
    EXPECT_EQ(Var.CstCofinsMono, "4");
    EXPECT_EQ(Var.PCofinsMono, "7,6");
    EXPECT_EQ(Var.PedeNrConversao, 2);
    EXPECT_EQ(Var.InformaNrConversao, "S");
    EXPECT_EQ(Var.UsaPartilhaIcms, "1");
    EXPECT_EQ(Var.HorarioVerao, "1");
    EXPECT_EQ(Var.FusoHorario, "-02:00");
    EXPECT_EQ(Var.Ambiente, "1");
    EXPECT_EQ(Var.FormaEmissao, "1");
    EXPECT_EQ(Var.ImpressorDanfe, "1");
    EXPECT_EQ(Var.LogotipoDanfe, "C:\\logo.jpg");
    EXPECT_EQ(Var.TipoEnvioEmail, "2");
    EXPECT_TRUE(Var.CteHabilitado);
    EXPECT_TRUE(Var.ControleAcesso);
    EXPECT_EQ(settings::BannerAmbiente(Var.Ambiente), "**** AMBIENTE DE PRODUÇÃO ****");
}

TEST(Configuracoes, NomesDeArquivoSemDistinguirMaiusculas)
{
    TempInstall inst;
    inst.escreveDados("HRVERAO.INI", {"1"});
    inst.escreveDados("email.ini", {"1"});  // mail-client channel: a lone "1" has no field 2
    settings::CarregaConfiguracoes();
    EXPECT_EQ(Var.HorarioVerao, "1");
    EXPECT_EQ(Var.TipoEnvioEmail, "0");
}

TEST(Configuracoes, EmpresaDaOTituloEoCnpjSemMascara)
{
    TempInstall inst;
    EXPECT_EQ(settings::CarregaEmpresa(), "  Crt.:");
    inst.banco()->Execute("update empresa set cpf = ?, nmfant = ?, fone = ?, Crt = ?",
                          {"11.222.333/0001-81", "LOJA X", "1133334444", "1"});
    EXPECT_EQ(settings::CarregaEmpresa(), "LOJA X 1133334444 Crt.:1");
    EXPECT_EQ(Var.CnpjEmitente, "11222333000181");
    EXPECT_EQ(Var.CrtEmitente, "1");
    // A CNPJ with letters keeps them, however it was typed.
    for (const char* cnpj : {"12.ABC.345/01DE-35", "12abc34501de35", " 12ABC34501DE35 "}) {
        SCOPED_TRACE(cnpj);
        inst.banco()->Execute("update empresa set cpf = ?", {cnpj});
        settings::CarregaEmpresa();
        EXPECT_EQ(Var.CnpjEmitente, "12ABC34501DE35");
    }
}

TEST(Configuracoes, PastaDadosDoRedeTvn)
{
    TempInstall inst;
    Var.PastaDados.clear();
    ASSERT_TRUE(settings::CarregaPastaDados());
    EXPECT_EQ(Var.PastaDados, inst.dados());
    inst.escrevePrograma("rede.tvn", {"C:\\Dados\\"});
    ASSERT_TRUE(settings::CarregaPastaDados());
    EXPECT_EQ(Var.PastaDados, "C:/Dados/");
    QFile::remove(inst.programa() + "rede.tvn");
    EXPECT_FALSE(settings::CarregaPastaDados());
}

}  // namespace
