// The issued NF-e manager's routines without the window: the list's queries against the
// invoice table, the month questions, the printer's command lines by the files present, the
// month's XML files gathered and copied, and the DANFE PDF of a key through the stand-in.
#include "gerenciador_fixture.h"
#include "shell/rotinas.h"
#include "platform/clock.h"

#include "nfe/danfe.h"
#include "platform/db.h"
#include "platform/text.h"
#include "reports/gerenciador_nfe.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

class GerenciadorNfeRotinas : public GerenciadorNfeFixture {
protected:
    QStringList lista(const histnfe::Filtro& f, const QString& ordem = QStringLiteral("dte"))
    {
        QStringList out;
        auto rs = inst.banco()->OpenRecordset(histnfe::SqlLista(f, ordem), f.valores);
        for (; !rs.Eof(); rs.MoveNext())
            out << rs["serie"].toString() + "/" + rs["nfnr"].toString();
        return out;
    }

    static QStringList nomes(const QString& pasta)
    {
        QStringList n = fs::ListFiles(pasta, "*");
        n.sort();
        return n;
    }

    QString destino(const QString& nome)
    {
        const QString p = inst.root() + nome + "/";
        EXPECT_TRUE(fs::CreateFolder(p, true));
        return p;
    }
};

TEST_F(GerenciadorNfeRotinas, OrdensEFiltrosDaLista)
{
    EXPECT_EQ(histnfe::OrdemDaEntrada("0 - Data de emissão"), "dte");
    EXPECT_EQ(histnfe::OrdemDaEntrada("1 - Numero da Nota Fiscal"), "serie,nfnr");
    EXPECT_EQ(histnfe::OrdemDaEntrada("2 - Destinatário"), "nmcli,dte,serie,nfnr");
    EXPECT_EQ(histnfe::OrdemDaEntrada("3"), "");
    EXPECT_EQ(histnfe::OrdemDaEntrada(""), "");

    EXPECT_EQ(lista({}), QStringList({"2/5", "1/45", "1/46", "1/49", "1/47", "1/50"}));
    EXPECT_EQ(lista({}, "nmcli,dte,serie,nfnr"), QStringList({"2/5", "1/46", "1/50", "1/45", "1/49", "1/47"}));
    // Both ends of the period count, also an invoice stored with its time of day.
    EXPECT_EQ(lista(histnfe::FiltroPeriodo(QDate(2024, 12, 3), QDate(2024, 12, 31))),
              QStringList({"1/45", "1/46", "1/49", "1/47", "1/50"}));
    EXPECT_EQ(lista(histnfe::FiltroPeriodo(QDate(2024, 12, 31), QDate(2024, 12, 1))), QStringList());
    EXPECT_EQ(lista(histnfe::FiltroData(QDate(2024, 12, 31))), QStringList({"1/50"}));
    EXPECT_EQ(lista(histnfe::FiltroCpf(" 11.222.333/0001-81 ")), QStringList({"2/5", "1/46", "1/50"}));
    EXPECT_EQ(lista(histnfe::FiltroNome("mercado")), QStringList({"1/45"}));
    EXPECT_EQ(lista(histnfe::FiltroNome("")).size(), 6);
    // The typed text is no pattern and no SQL.
    EXPECT_EQ(lista(histnfe::FiltroNome("%")), QStringList());
    EXPECT_EQ(lista(histnfe::FiltroNome("' or 1=1 --")), QStringList());

    EXPECT_EQ(histnfe::NumeroBusca("000045"), "45");
    EXPECT_EQ(histnfe::NumeroBusca("45"), "45");
}

// The CPF/CNPJ filter compares digits: a key typed bare or masked finds the invoices kept either
// way, and a key that names no party (blank, letters, zeros) finds none of the invoices kept
// without a document. A CPF with a wrong check digit finds only an invoice kept with it.
TEST_F(GerenciadorNfeRotinas, FiltroPorCpfCnpjComparaOsDigitos)
{
    auto b = inst.banco();
    b->Execute("insert into nf_dados (serie, nfnr, dte, cpf, ok, processada, st) values "
               "('1', '60', '2024-12-05', '', 'S', 'S', '100'), ('1', '61', '2024-12-06', null, 'S', 'S', '100'), "
               "('1', '62', '2024-12-07', '52998224725', 'S', 'S', '100'), "
               "('1', '63', '2024-12-08', '000.000.000-00', 'S', 'S', '100')");
    const struct {
        const char* digitado;
        QStringList notas;
    } casos[] = {
        {"123.456.789-09", {"1/45"}},
        {"12345678909", {"1/45"}},
        {"529.982.247-25", {"1/62"}},
        {"52998224725", {"1/62"}},
        {"11222333000181", {"2/5", "1/46", "1/50"}},
        {"", {}},
        {"   ", {}},
        {"ABCDEFGHIJK", {}},
        {"000.000.000-00", {}},
        {"123.456.789-00", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(lista(histnfe::FiltroCpf(QString::fromLatin1(c.digitado))), c.notas) << c.digitado;
    // Found through the index on the stored column, never by reading the whole table.
    const rotinas::CondicaoSql busca = rotinas::BuscaPorDocumento("cpf", "123.456.789-09");
    auto plano = b->OpenRecordset("explain query plan select * from nf_dados where " + busca.condicao, busca.params);
    QString passos;
    for (; !plano.Eof(); plano.MoveNext())
        passos += plano["detail"].toString() + "\n";
    EXPECT_TRUE(passos.contains("USING INDEX nf_dados_cpf")) << passos.toStdString();
}

TEST_F(GerenciadorNfeRotinas, MesesDigitadosEDaChave)
{
    const std::pair<const char*, bool> meses[] = {
        {"012010", true}, {"122024", true}, {"002024", false}, {"132024", false}, {"12024", false},
        {"1220245", false}, {"01201a", false}, {"", false}, {"../../", false}, {"12/2024", false},
        {"012000", true}, {"122028", true}, {"121999", false}, {"120000", false}, {"012029", false},
    };
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    for (const auto& [m, ok] : meses)
        EXPECT_EQ(histnfe::MesAnoValido(m), ok) << m;

    EXPECT_EQ(histnfe::MesAnterior(QDate(2025, 1, 15)), "122024");
    EXPECT_EQ(histnfe::MesAnterior(QDate(2024, 3, 31)), "022024");
    EXPECT_EQ(histnfe::MesAnterior(QDate(2024, 12, 1)), "112024");

    EXPECT_EQ(histnfe::AnoMesDaChave(chave(1, 45)), "122024");
    EXPECT_EQ(histnfe::AnoMesDaChave(chave(2, 5, "2411")), "112024");
    EXPECT_EQ(histnfe::AnoMesDaChave("3524"), "");
    EXPECT_EQ(histnfe::AnoMesDaChave(QString(44, u'x')), "");

    EXPECT_EQ(histnfe::AnoMesDe(QVariant("2024-03-15")), "032024");
    EXPECT_EQ(histnfe::AnoMesDe(QVariant("2024-12-31 23:10:00")), "122024");
    EXPECT_EQ(histnfe::AnoMesDe(QVariant()), "");
}

TEST_F(GerenciadorNfeRotinas, LinhaDoImpressorPelosArquivosDoMes)
{
    const QString m = mes("122024");
    auto args = [&](int numero) {
        return histnfe::ArgsReimpressao(histnfe::ArquivosDaNota("122024", chave(1, numero), chave(1, numero) + "-procNFe.xml"));
    };
    auto lote = [&](int numero) {
        return histnfe::ArgsImpressaoLote(histnfe::ArquivosDaNota("122024", chave(1, numero), chave(1, numero) + "-procNFe.xml"));
    };
    const QString xml45 = m + chave(1, 45) + "-procNFe.xml";
    // Paths with blanks stay one argument each.
    EXPECT_EQ(args(45), QStringList({"a=" + xml45, "au=" + m + chave(1, 45) + "-procNFedanfe.xml"}));
    EXPECT_EQ(args(46), QStringList({"a=" + m + chave(1, 46) + "-procNFe.xml", "cc=1"}));
    EXPECT_EQ(args(47), QStringList({"a=" + m + chave(1, 47) + "-procNFe.xml", "cc=1"}));
    EXPECT_EQ(args(49), QStringList({"a=" + m + chave(1, 49) + "-procNFe.xml"}));
    EXPECT_EQ(lote(46), QStringList({"v=0", "cc=1", "v=1", "a=" + m + chave(1, 46) + "-procNFe.xml"}));
    // The batch knows the 4.00 cancellation by its event too.
    EXPECT_EQ(lote(47), QStringList({"v=0", "cc=1", "v=1", "a=" + m + chave(1, 47) + "-procNFe.xml"}));
    EXPECT_EQ(lote(49), QStringList({"v=0", "m=1", "a=" + m + chave(1, 49) + "-procNFe.xml"}));

    // A recorded name that leads out of the month folder names no file.
    EXPECT_TRUE(histnfe::ArquivosDaNota("122024", chave(1, 45), "../../dados/dados.mdb").xml.isEmpty());
    EXPECT_TRUE(histnfe::ArquivosDaNota("", chave(1, 45), chave(1, 45) + "-procNFe.xml").pasta.isEmpty());
}

TEST_F(GerenciadorNfeRotinas, ReuneOsXmlDoMesPeloTipoDeNota)
{
    // A file without the tag is of no type; it is no authorised NF-e either, and the package's exit
    // names it. So is a cancellation of the retired 2.00 layout, whose schema is not shipped.
    ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + chave(1, 60) + "-procNFe.xml", "<nfeProc/>"));
    cancelamento("122024", chave(1, 46));
    const QString m = mes("122024");
    struct Caso {
        const char* tipo;
        QStringList autorizados;
    };
    const Caso casos[] = {
        {"1", {chave(1, 45), chave(1, 46), chave(1, 47)}},
        {"0", {chave(1, 49)}},
        {"2", {chave(1, 45), chave(1, 46), chave(1, 47), chave(1, 49)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const QString pasta = destino(QString("pacote%1").arg(c.tipo));
        const histnfe::Resultado r = histnfe::ReuneXmlDoMes(m, c.tipo, pasta);
        QStringList esperados;
        for (const QString& k : c.autorizados)
            esperados << k + "-procNFe.xml";
        esperados << chave(1, 46) + "_110111_01-procEventoNFe.xml" << chave(1, 47) + "_110111_01-procEventoNFe.xml";
        EXPECT_TRUE(r.falhas.isEmpty());
        EXPECT_EQ(r.copiados.size(), esperados.size());
        esperados.sort();
        EXPECT_EQ(nomes(pasta), esperados);
        QStringList recusados;
        for (const pacote::Recusado& x : r.recusados)
            recusados << QFileInfo(x.arquivo).fileName();
        QStringList recusadosEsperados = {chave(1, 46) + "-procCancNFe.xml"};
        if (QByteArray(c.tipo) == "2")
            recusadosEsperados << chave(1, 60) + "-procNFe.xml";
        recusados.sort();
        recusadosEsperados.sort();
        EXPECT_EQ(recusados, recusadosEsperados);
        for (const QString& n : esperados)
            EXPECT_EQ(arquivosteste::Le(pasta + n), arquivosteste::Le(m + n)) << n.toStdString();
    }
    // A folder that cannot receive the files: each one is reported.
    const histnfe::Resultado r = histnfe::ReuneXmlDoMes(m, "0", inst.root() + "nao existe/");
    EXPECT_TRUE(r.copiados.isEmpty());
    EXPECT_EQ(r.falhas.size(), 3);

    // An invoice whose file cannot be read is of no known type: a failure named in the result,
    // for either type, never an invoice quietly left out of the package.
    for (const char* tipo : {"0", "1"}) {
        SCOPED_TRACE(tipo);
        const QString ilegivel = m + chave(1, 49) + "-procNFe.xml";
        text::ReadFault falha(ilegivel, 10);
        const QString pasta = destino(QString("ilegivel%1").arg(tipo));
        const histnfe::Resultado lido = histnfe::ReuneXmlDoMes(m, tipo, pasta);
        EXPECT_EQ(lido.falhas, QStringList{ilegivel});
        EXPECT_FALSE(nomes(pasta).contains(chave(1, 49) + "-procNFe.xml"));
        EXPECT_EQ(lido.copiados.size(), std::string(tipo) == "1" ? 5 : 2);
    }
}

TEST_F(GerenciadorNfeRotinas, CopiaSoAutorizadosECancelamentos)
{
    const QString m = mes("122024");
    ASSERT_TRUE(arquivosteste::Escreve(m + chave(1, 61) + "-procnfe.xml", "minusculas"));
    ASSERT_TRUE(arquivosteste::Escreve(m + "leiame.xml", "outro"));
    const std::pair<QString, bool> nomesCopia[] = {
        {chave(1, 45) + "-procNFe.xml", true},
        {chave(1, 46) + "-procCancNFe.xml", true},
        {chave(1, 46) + "_110111_01-procEventoNFe.xml", true},
        {chave(1, 46) + "_110111_01-ProcEventoNfe.xml", true},
        {chave(1, 46) + "_110110_01-procEventoNFe.xml", false},
        {chave(1, 46) + "_01-procEventoNFe.xml", false},
        {chave(1, 45) + "-procNFedanfe.xml", false},
        {chave(1, 61) + "-procnfe.xml", false},
        {chave(1, 46) + "-proccancnfe.xml", false},
        {"leiame.xml", false},
    };
    for (const auto& [n, ok] : nomesCopia)
        EXPECT_EQ(histnfe::NomeCopiavel(n), ok) << n.toStdString();

    const QString pen = destino("pen drive");
    ASSERT_TRUE(arquivosteste::Escreve(pen + chave(1, 45) + "-procNFe.xml", "copia antiga"));
    for (int vez = 0; vez < 2; ++vez) {
        const histnfe::Resultado r = histnfe::CopiaXmlDoMes(m, pen);
        EXPECT_TRUE(r.falhas.isEmpty());
        EXPECT_EQ(r.copiados.size(), 6);
    }
    QStringList esperados = {chave(1, 45) + "-procNFe.xml", chave(1, 46) + "-procNFe.xml",
                             chave(1, 46) + "_110111_01-procEventoNFe.xml",
                             chave(1, 47) + "-procNFe.xml", chave(1, 47) + "_110111_01-procEventoNFe.xml",
                             chave(1, 49) + "-procNFe.xml"};
    esperados.sort();
    EXPECT_EQ(nomes(pen), esperados);
    EXPECT_EQ(arquivosteste::Le(pen + chave(1, 45) + "-procNFe.xml"), arquivosteste::Le(m + chave(1, 45) + "-procNFe.xml"));
}

TEST_F(GerenciadorNfeRotinas, PdfDaChavePeloMonitor)
{
    const QString k = chave(1, 45);
    const QString saida = danfe::PdfDanfeMonitor(k);
    {
        SCOPED_TRACE("monitor ausente");
        DialogScript s;
        s.expectMsg("Componente Gerador do PDF não instalado");
        EXPECT_EQ(histnfe::Gera_PDF(k), "N");
        EXPECT_FALSE(fs::FileExists(acbr::Entrada()));
    }
    monitor();
    {
        SCOPED_TRACE("pedido ao monitor");
        DialogScript s;
        EXPECT_EQ(histnfe::Gera_PDF(k), "S");
        EXPECT_TRUE(acbr::PdfCompleto(saida));
        ASSERT_EQ(acbr->linhas().size(), 1);
        EXPECT_EQ(acbr->linhas().at(0), "nfe.imprimirdanfepdf(" + fs::Resolve(mes("122024") + k + "-procNFe.xml") + ")");
    }
    {
        SCOPED_TRACE("PDF guardado no mes");
        ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + k + "-nfe.pdf", "guardado %%EOF"));
        acbr->Limpa();
        DialogScript s;
        EXPECT_EQ(histnfe::Gera_PDF(k), "S");
        EXPECT_EQ(arquivosteste::Le(saida), "guardado %%EOF");
        EXPECT_TRUE(acbr->linhas().isEmpty());
    }
    {
        SCOPED_TRACE("monitor parado");
        const QString k47 = chave(1, 47);
        acbr->setMudo(true);
        relogio.SetFastTimers(true);
        DialogScript s;
        s.expectMsg("Erro! Tente novamente!");
        EXPECT_EQ(histnfe::Gera_PDF(k47), "N");
        EXPECT_FALSE(fs::FileExists(danfe::PdfDanfeMonitor(k47)));
    }
}
