// Times the purchase capture of a big supplier NF-e: a file of 20,000 items (about 27 MB),
// written here, read by "Captura do XML Nfe" as the clerk's activation runs it (the file read
// into its tree, the door, items, scratch table, the grid and the list of the file), then each
// stage on its own, and the window's time over the sum of the stages it runs, with how many times
// the window was told how far it had gone.
//
// The window and the stages each run in a process of their own, both cold: the first reading of
// a large file in a process pays for every page its tree touches for the first time, which a
// stage timed after the window in the same process found already there. The stages hold the
// memory reservation the window makes, and count what the window also does: the tree freed, the
// totals and the capture cleared when the header check refuses it.
// Usage: bench_captura_xml [items]   (default 20000)
//        bench_captura_xml items etapas   (only the stages, in this process: the first run does it)
#include "invoice/controle_dados.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/memoria.h"
#include "purchases/captura_entrada.h"
#include "purchases/captura_xml.h"
#include "purchases/frmEntradaCapXML.h"
#include "registers/gradeproduto.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"
#include "purchases/leitura_xml.h"
#include "purchases/linhas_arquivo.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

class SemDialogosCaptura : public dlg::Handler {
public:
    int onMsgBox(const QString& prompt, int, const QString&) override
    {
        mensagens << prompt;
        return dlg::vbOK;
    }
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }
    QStringList mensagens;
};

double MsDesdeCaptura(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

QString GtinDoItemCaptura(int i) { return QStringLiteral("789%1").arg(i, 10, 10, QChar('0')); }

// One det as a supplier's system writes it, indented, with every tax group the reader walks.
QString DetCaptura(int i)
{
    const double qtde = 1 + i % 37;
    const double unitario = 3.5 + (i % 101) * 0.25;
    const double total = qtde * unitario;
    const QString n = [](double v, int casas) { return QString::number(v, 'f', casas); }(total, 2);
    return QStringLiteral(
               "\t<det nItem=\"%1\">\n\t\t<prod>\n\t\t\t<cProd>F%1</cProd>\n\t\t\t<cEAN>%2</cEAN>\n"
               "\t\t\t<xProd>PRODUTO DO FORNECEDOR NUMERO %1 COM DESCRICAO LONGA</xProd>\n\t\t\t<NCM>73181500</NCM>\n"
               "\t\t\t<CEST>0100100</CEST>\n\t\t\t<CFOP>5102</CFOP>\n\t\t\t<uCom>UN</uCom>\n"
               "\t\t\t<qCom>%3</qCom>\n\t\t\t<vUnCom>%4</vUnCom>\n\t\t\t<vProd>%5</vProd>\n"
               "\t\t\t<cEANTrib>%2</cEANTrib>\n\t\t\t<uTrib>UN</uTrib>\n\t\t\t<qTrib>%3</qTrib>\n"
               "\t\t\t<vUnTrib>%4</vUnTrib>\n\t\t\t<vFrete>0.10</vFrete>\n\t\t\t<vDesc>0.05</vDesc>\n"
               "\t\t\t<indTot>1</indTot>\n\t\t\t<xPed>PEDIDO 2026/%1</xPed>\n\t\t\t<nItemPed>%1</nItemPed>\n"
               "\t\t</prod>\n\t\t<imposto>\n\t\t\t<vTotTrib>%6</vTotTrib>\n\t\t\t<ICMS>\n\t\t\t\t<ICMS00>\n"
               "\t\t\t\t\t<orig>0</orig>\n\t\t\t\t\t<CST>00</CST>\n\t\t\t\t\t<modBC>3</modBC>\n"
               "\t\t\t\t\t<vBC>%5</vBC>\n\t\t\t\t\t<pICMS>18.00</pICMS>\n\t\t\t\t\t<vICMS>%7</vICMS>\n"
               "\t\t\t\t</ICMS00>\n\t\t\t</ICMS>\n\t\t\t<IPI>\n\t\t\t\t<cEnq>999</cEnq>\n\t\t\t\t<IPITrib>\n"
               "\t\t\t\t\t<CST>50</CST>\n\t\t\t\t\t<vBC>%5</vBC>\n\t\t\t\t\t<pIPI>5.00</pIPI>\n"
               "\t\t\t\t\t<vIPI>%8</vIPI>\n\t\t\t\t</IPITrib>\n\t\t\t</IPI>\n\t\t\t<PIS>\n\t\t\t\t<PISAliq>\n"
               "\t\t\t\t\t<CST>01</CST>\n\t\t\t\t\t<vBC>%5</vBC>\n\t\t\t\t\t<pPIS>1.65</pPIS>\n"
               "\t\t\t\t\t<vPIS>%9</vPIS>\n\t\t\t\t</PISAliq>\n\t\t\t</PIS>\n\t\t\t<COFINS>\n\t\t\t\t<COFINSAliq>\n"
               "\t\t\t\t\t<CST>01</CST>\n\t\t\t\t\t<vBC>%5</vBC>\n\t\t\t\t\t<pCOFINS>7.60</pCOFINS>\n"
               "\t\t\t\t\t<vCOFINS>%10</vCOFINS>\n\t\t\t\t</COFINSAliq>\n\t\t\t</COFINS>\n\t\t</imposto>\n"
               "\t\t<infAdProd>LOTE %1 - FABRICACAO 01/2026 - VALIDADE INDETERMINADA - ITEM CONFERIDO NA "
               "EXPEDICAO PELO SETOR DE QUALIDADE DO FORNECEDOR</infAdProd>\n\t</det>\n")
        .arg(QString::number(i), GtinDoItemCaptura(i), QString::number(qtde, 'f', 4), QString::number(unitario, 'f', 4),
             n, QString::number(total * 0.3, 'f', 2), QString::number(total * 0.18, 'f', 2),
             QString::number(total * 0.05, 'f', 2), QString::number(total * 0.0165, 'f', 2))
        .arg(QString::number(total * 0.076, 'f', 2));
}

bool EscreveArquivoCaptura(const QString& caminho, int itens)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                "versao=\"4.00\">\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n<infNFe versao=\"4.00\" "
                "Id=\"NFe35261211222333000181550010000045671123456780\">\n\t<ide>\n\t\t<cUF>35</cUF>\n"
                "\t\t<mod>55</mod>\n\t\t<serie>1</serie>\n\t\t<nNF>4567</nNF>\n"
                "\t\t<dhEmi>2026-12-14T10:15:00-03:00</dhEmi>\n\t</ide>\n\t<emit>\n\t\t<CNPJ>11222333000181</CNPJ>\n"
                "\t\t<xNome>FORNECEDOR DE TESTE LTDA</xNome>\n\t\t<enderEmit>\n\t\t\t<UF>SP</UF>\n\t\t</enderEmit>\n"
                "\t\t<CRT>3</CRT>\n\t</emit>\n")
                .toUtf8());
    for (int i = 1; i <= itens; ++i)
        f.write(DetCaptura(i).toUtf8());
    f.write(QByteArrayLiteral("</infNFe>\n</NFe>\n</nfeProc>\n"));
    return f.error() == QFile::NoError;
}

// Half the items have a product of the register with their GTIN, in one transaction.
void CadastraProdutosCaptura(const db::DatabasePtr& dados, int itens)
{
    db::Transaction t(dados);
    for (int i = 2; i <= itens; i += 2)
        dados->Execute(QStringLiteral("insert into produtos (cdbarra, cdgtin, dspro, un, venda) values (?, ?, ?, 'UN', 9.9)"),
                       {QStringLiteral("P%1").arg(i), GtinDoItemCaptura(i), QStringLiteral("PRODUTO %1").arg(i)});
    t.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int itens = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    QTemporaryDir dir;
    const auto inst = instalacao::PreparaInstalacao(dir.path());
    if (!inst.ok) {
        std::fprintf(stderr, "%s\n", inst.erro.toUtf8().constData());
        return 1;
    }
    Var.PastaPrograma = inst.pastaPrograma;
    Var.PastaDados = inst.pastaDados;
    const db::DatabasePtr dados = saida::BancoDados();
    CadastraProdutosCaptura(dados, itens);
    const QString arquivo = dir.path() + QStringLiteral("/fornecedor.xml");
    if (!EscreveArquivoCaptura(arquivo, itens)) {
        std::fprintf(stderr, "arquivo não escrito: %s\n", arquivo.toUtf8().constData());
        return 1;
    }
    std::printf("Arquivo do fornecedor: %d itens, %.1f MB\n", itens, QFileInfo(arquivo).size() / 1048576.0);

    double msJanela = 0, msEtapas = 0;
    const auto etapa = [&msEtapas](std::chrono::steady_clock::time_point t0) {
        const double ms = MsDesdeCaptura(t0);
        msEtapas += ms;
        return ms;
    };
    SemDialogosCaptura dialogos;
    dlg::SetHandler(&dialogos);

    const bool soEtapas = argc > 2 && QString::fromLocal8Bit(argv[2]) == u"etapas";
    if (!soEtapas) {
        // The whole capture as the window runs it; no purchase entry is open, so the header check
        // refuses the file at the end (after the grid is filled) and the window drops the capture.
        {
            frmEntradaCapXML janela;
            if (!janela.Load()) {
                std::fprintf(stderr, "a janela não abriu\n");
                return 1;
            }
            // Shown as the clerk sees it, so that its list and grid are laid out and painted; the
            // file is given here instead of by the picker of the activation.
            janela.PedeArquivo = QStringLiteral("N");
            janela.show();
            QCoreApplication::processEvents();
            janela.ArquivoXml = arquivo;
            int avisos = 0;
            QObject::connect(janela.pbCaptura, &QProgressBar::valueChanged, [&avisos] { ++avisos; });
            const auto t0 = std::chrono::steady_clock::now();
            janela.Command1_Click();
            msJanela = MsDesdeCaptura(t0);
            std::printf("Janela \"Captura do XML Nfe\" (ler, gravar, grade, lista): %.0f ms, %d avisos de andamento, "
                        "%d linhas na grade\n",
                        msJanela, avisos, janela.DBGrid2->rowCount());
        }
        // The stages in a fresh process, as cold as the window was.
        QProcess etapas;
        etapas.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        etapas.start(QCoreApplication::applicationFilePath(), {QString::number(itens), QStringLiteral("etapas")});
        if (!etapas.waitForFinished(-1) || etapas.exitCode() != 0) {
            std::fprintf(stderr, "as etapas falharam\n");
            return 1;
        }
        const QList<QByteArray> linhas = etapas.readAllStandardOutput().split('\n');
        for (const QByteArray& linha : linhas) {
            if (linha.startsWith("soma ")) {
                msEtapas = linha.mid(5).toDouble();
                continue;
            }
            if (!linha.isEmpty() && !linha.startsWith("Arquivo do fornecedor"))
                std::printf("%s\n", linha.constData());
        }
        std::printf("  soma das etapas que a janela faz: %.0f ms; janela / etapas: %.2fx\n", msEtapas,
                    msEtapas > 0 ? msJanela / msEtapas : 0.0);
        dlg::SetHandler(nullptr);
        return 0;
    }

    // Each stage on its own, with the memory the window readies for the file.
    auto t0 = std::chrono::steady_clock::now();
    const memoria::ReservaDeLote reserva(QFileInfo(arquivo).size());
    std::printf("  memória reservada (%s): %.0f ms\n", reserva.ativa() ? "sim" : "não", etapa(t0));
    t0 = std::chrono::steady_clock::now();
    auto nota = compras::NotaXml::DoArquivo(arquivo);
    if (!nota) {
        std::fprintf(stderr, "arquivo não lido\n");
        return 1;
    }
    std::printf("  árvore do arquivo: %.0f ms\n", etapa(t0));
    t0 = std::chrono::steady_clock::now();
    const QString recusa = compras::RecusaArquivoNfe(*nota);
    std::printf("  porta (uma nota, protocolo, resumo): %.0f ms%s\n", etapa(t0), recusa.isEmpty() ? "" : " RECUSADO");
    {
        compras::LinhasArquivo linhas;
        t0 = std::chrono::steady_clock::now();
        linhas.Define(nota->texto());
        std::printf("  lista do arquivo (%d linhas): %.0f ms\n", linhas.rowCount(), etapa(t0));
    }
    const db::DatabasePtr tmp = compras::AbreBancoXml();
    compras::LimpaCaptura(*tmp);
    t0 = std::chrono::steady_clock::now();
    const int gravados = compras::CapturaItens(compras::LeitorItens::LeItensV3, *nota, QStringLiteral("3"), dados, *tmp);
    std::printf("  itens lidos e gravados (%d): %.0f ms\n", gravados, etapa(t0));
    t0 = std::chrono::steady_clock::now();
    compras::LigaItensPorGtin(*tmp, dados);
    const double msLiga = etapa(t0);
    std::printf("  itens ligados pelo GTIN (%d): %.0f ms\n",
                tmp->Scalar(QStringLiteral("select count(*) from nfitem where cdproi <> ''")).toInt(), msLiga);
    {
        produtos::GradeLista grade;
        grade.defineColunas(frmEntradaCapXML::ColunasDosItens());
        auto rs = tmp->OpenRecordset(QStringLiteral("select *, rowid as rid from nfitem order by rowid"));
        t0 = std::chrono::steady_clock::now();
        grade.Preenche(rs, frmEntradaCapXML::CamposEditaveis());
        std::printf("  grade dos itens (%d linhas, %d colunas): %.0f ms\n", grade.rowCount(), grade.columnCount(),
                    etapa(t0));
    }
    t0 = std::chrono::steady_clock::now();
    compras::CalculaTotaisXml(*tmp);
    std::printf("  totais: %.0f ms\n", etapa(t0));
    t0 = std::chrono::steady_clock::now();
    nota.reset();
    std::printf("  árvore liberada: %.0f ms\n", etapa(t0));
    t0 = std::chrono::steady_clock::now();
    compras::LimpaCaptura(*tmp);
    std::printf("  captura limpa: %.0f ms\n", etapa(t0));
    // The window skips the link by GTIN here (no purchase entry is open): its stages are the rest.
    std::printf("soma %.1f\n", msEtapas - msLiga);
    dlg::SetHandler(nullptr);
    return gravados == itens ? 0 : 1;
}
