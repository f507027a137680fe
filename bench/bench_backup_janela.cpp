// Times the pen-drive backup through its windows, shown on a display, at a carrier's installation
// after five years: by default 160,000 files of about 720 MB, as the clerk has them (each month's
// CT-e as the monitor files them, their DACTE PDFs in the monitor's PDF folder, the month's
// manifests, and the databases), in the installation folder the backup packs:
//   - the main program's F4 "Backup no pen-drive": "Iniciar Backup" up to "Backup Concluido!";
//   - TarvonelBkp's "Backup no pen-drive" with the installation folder in pastas.txt ("S|"):
//     "Iniciar Backup" up to "Backup concluído com sucesso!", its packing (up to the last
//     progress record) told apart from the copy to the drive it verifies;
// each against its floor measured in the same run: modaddzip::CompactaPasta alone of the same
// folder (twice before the windows, the better taken, and once after) and `zip -3 -r -q` of it.
// Beside each window, how many times its progress line was painted and the widest it got,
// against the screen's free width, and the longest time it handled no event (a timer in its
// event loop, bench_silencio.h).
// Run it on a display: xvfb-run -s "-screen 0 1366x768x24" bench_backup_janela [arquivos]
// (default 160000; runs in a temporary folder, removed at the end).
#include "bench_instalacao.h"
#include "bench_silencio.h"
#include "bench_tempo.h"
#include "backup/frmbackupendrive.h"
#include "backup/pastas.h"
#include "maintenance/frmbackupendrive.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "shell/modaddzip.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/mdfe_xml.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr const char* kCnpj = "11222333000181";

// Answers every dialog of a run: Yes to a question, the chosen folder to the picker.
class Respostas : public dlg::Handler {
public:
    QString pasta;
    QStringList mensagens;
    int onMsgBox(const QString& prompt, int botoes, const QString&) override
    {
        mensagens << prompt;
        return (botoes & 7) == dlg::vbYesNo ? dlg::vbYes : dlg::vbOK;
    }
    std::optional<QString> onInputBox(const QString&, const QString&, const QString&) override { return {}; }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return pasta; }
};

// What the display showed of a window: its widest, and the paints of its progress line.
class Olho : public QObject {
public:
    int largura = 0;
    int pinturas = 0;
    Olho(QWidget* janela, QLabel* linha) : janela_(janela), linha_(linha)
    {
        janela->installEventFilter(this);
        linha->installEventFilter(this);
        largura = janela->frameGeometry().width();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == janela_ && e->type() == QEvent::Resize)
            largura = std::max(largura, janela_->frameGeometry().width());
        if (o == linha_ && e->type() == QEvent::Paint)
            ++pinturas;
        return false;
    }

private:
    QWidget* janela_;
    QLabel* linha_;
};

void Escreve(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size()) {
        std::fprintf(stderr, "não gravou %s\n", qPrintable(caminho));
        std::exit(1);
    }
}

// The 44 digits of a document's key: state, year and month, issuer, model, series, number, form
// of issue and code.
QString Chave(int modelo, const QDate& dia, int n)
{
    return QStringLiteral("35") + dia.toString(QStringLiteral("yyMM")) + QString::fromLatin1(kCnpj)
           + QString::number(modelo) + QStringLiteral("001") + QStringLiteral("%1").arg(n, 9, 10, QChar('0'))
           + QStringLiteral("1") + QStringLiteral("%1").arg(n % 100000000, 8, 10, QChar('0')) + QStringLiteral("0");
}

// An authorised document of about `tamanho` bytes, its items and values changing as a month's do.
QByteArray Xml(const QString& chave, const char* raiz, int tamanho, QRandomGenerator& g)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + QByteArray(raiz) + " versao=\"4.00\"><infCte Id=\"CTe"
                   + chave.toLatin1() + "\"><ide><cUF>35</cUF><dhEmi>2024-03-05T10:20:30-03:00</dhEmi></ide>";
    while (x.size() < tamanho)
        x += "<infNF><chave>3524" + QByteArray::number(g.bounded(100000000)) + QByteArray::number(g.bounded(100000000))
             + "</chave><vNF>" + QByteArray::number(g.bounded(100000)) + "." + QByteArray::number(g.bounded(100))
             + "</vNF><xNome>TRANSPORTADORA RODOVIARIA " + QByteArray::number(g.bounded(500))
             + " LTDA</xNome><xLgr>AVENIDA DOS ESTADOS</xLgr><nro>" + QByteArray::number(g.bounded(9999))
             + "</nro></infNF>";
    return x + "</infCte><protCTe><infProt><chCTe>" + chave.toLatin1()
           + "</chCTe><cStat>100</cStat></infProt></protCTe></" + raiz + ">";
}

// A DACTE of about `tamanho` bytes: its compressed page stream between the PDF's text parts.
QByteArray Pdf(int tamanho, QRandomGenerator& g)
{
    QByteArray fluxo(std::max(64, tamanho - 700) & ~3, '\0');
    g.fillRange(reinterpret_cast<quint32*>(fluxo.data()), fluxo.size() / 4);
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] "
           "/Count 1 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >> "
           "endobj\n4 0 obj << /Length " + QByteArray::number(fluxo.size()) + " /Filter /FlateDecode >> stream\n"
           + fluxo + "\nendstream endobj\nxref\n0 5\n0000000000 65535 f \ntrailer << /Size 5 /Root 1 0 R >>\n"
           "startxref\n0\n%%EOF\n";
}

// Five years of a carrier: of n files, a fortieth the month's manifests, the rest each CT-e's
// XML and its PDF. Bytes written.
qint64 Instalacao(int n)
{
    QRandomGenerator g(2024);
    const int manifestos = n / 40;
    const int conhecimentos = (n - manifestos) / 2;
    const QDate inicio(2019, 3, 1);
    qint64 bytes = 0;
    QDir().mkpath(cte::PastaPdfDacte());
    QSet<QString> pastas;
    auto pasta = [&](const QString& arquivo) {
        const QString p = QFileInfo(arquivo).path();
        if (!pastas.contains(p)) {
            QDir().mkpath(p);
            pastas.insert(p);
        }
    };
    db::Transaction t(cte::BancoCte());
    for (int i = 0; i < conhecimentos; ++i) {
        const QDate dia = inicio.addDays(i * 1826LL / conhecimentos);
        const QString chave = Chave(57, dia, i + 1);
        const QString xml = cte::XmlAutorizado(dia, chave);
        pasta(xml);
        const QByteArray x = Xml(chave, "cteProc", 4000 + g.bounded(2800), g);
        const QByteArray p = Pdf(2800 + g.bounded(1600), g);
        Escreve(xml, x);
        Escreve(cte::PdfDacte(chave), p);
        bytes += x.size() + p.size();
        cte::BancoCte()->Execute(QStringLiteral("insert into cte (serie, ctenr, ctenumero, dte, ok, Chave, VrCte) "
                                                "values ('1', ?, ?, ?, 'A', ?, 100)"),
                                 {QString::number(i + 1), i + 1, dia.toString(Qt::ISODate), chave});
    }
    t.Commit();
    for (int i = 0; i < manifestos; ++i) {
        const QDate dia = inicio.addDays(i * 1826LL / std::max(1, manifestos));
        const QString chave = Chave(58, dia, i + 1);
        const QString arquivo = fs::Join(mdfe::PastaMesAutorizados(dia), mdfe::ArquivoAutorizado(chave));
        pasta(arquivo);
        const QByteArray x = Xml(chave, "mdfeProc", 4000 + g.bounded(2000), g);
        Escreve(arquivo, x);
        bytes += x.size();
    }
    return bytes;
}

int Arquivos(const QString& pasta, qint64* bytes)
{
    int n = 0;
    *bytes = 0;
    for (QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        ++n;
        *bytes += it.fileInfo().size();
    }
    return n;
}

double Piso(const QString& origem, const QString& arquivo)
{
    modaddzip::IniciaZip(nullptr, nullptr);
    modaddzip::Resultado r;
    const double ms = Ms([&] { r = modaddzip::CompactaPasta(arquivo, origem); });
    if (!r) {
        std::fprintf(stderr, "CompactaPasta: %s\n", qPrintable(r.erro));
        std::exit(1);
    }
    QFile::remove(arquivo);
    return ms;
}

void Linha(const char* oque, double ms, double piso, const Olho* olho = nullptr, double silencio = -1)
{
    std::printf("  %-58s %9.0f ms  %.2fx CompactaPasta", oque, ms, piso > 0 ? ms / piso : 0.0);
    if (olho)
        std::printf("   (linha pintada %d vezes; janela até %d px)", olho->pinturas, olho->largura);
    if (silencio >= 0)
        std::printf("   silêncio mais longo %.0f ms", silencio);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int n = Tamanhos(argc, argv, {160000}, 100).front();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString raiz = dir.path() + QStringLiteral("/instalacao/");
    const QString saida = dir.path() + QStringLiteral("/pendrive/");
    QDir().mkpath(saida);
    if (!InstalacaoDeBench(raiz))
        return 1;
    MonitorDeBench(kCnpj);
    Var.PastaAcbrCte = Var.PastaDados + QStringLiteral("acbrcte/");
    Respostas respostas;
    dlg::SetHandler(&respostas);

    const double gerado = Ms([&] { Instalacao(n); });
    ::sync();
    qint64 bytes = 0;
    const int arquivos = Arquivos(raiz, &bytes);
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    std::printf("%d arquivos, %.0f MB na instalação (gerados em %.0f s); plataforma %s, tela livre %dx%d\n", arquivos,
                double(bytes) / 1048576.0, gerado / 1000.0, qPrintable(QGuiApplication::platformName()), tela.width(),
                tela.height());
    std::fflush(stdout);

    // The first packing after the files were written reads some of them from the disk: the
    // floor is the better of two.
    const double primeira = Piso(raiz, saida + QStringLiteral("piso.zip"));
    const double segunda = Piso(raiz, saida + QStringLiteral("piso.zip"));
    const double piso = std::min(primeira, segunda);
    Linha("CompactaPasta sozinha (piso), primeira", primeira, piso);
    Linha("CompactaPasta sozinha (piso), segunda", segunda, piso);
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (!zip.isEmpty()) {
        const double ms = Ms([&] {
            QProcess p;
            p.setWorkingDirectory(raiz);
            p.start(zip, {QStringLiteral("-3"), QStringLiteral("-r"), QStringLiteral("-q"),
                          saida + QStringLiteral("externo.zip"), QStringLiteral(".")});
            p.waitForFinished(-1);
        });
        QFile::remove(saida + QStringLiteral("externo.zip"));
        Linha("zip -3 -r (piso)", ms, piso);
    }

    {
        // F4: the window over the main program, the data folder inside the installation.
        frmbackupendrive w;
        w.Load();
        w.show();
        qApp->processEvents();
        w.Dir1->setPath(saida);
        Olho olho(&w, w.lblprogresso);
        Silencio silencio;
        double calado = 0;
        const double ms = Ms([&] { calado = silencio.Mede([&] { w.Command3->click(); }); });
        if (respostas.mensagens.isEmpty() || !respostas.mensagens.last().startsWith(QStringLiteral("Backup Concluido!")))
            std::printf("  ERRO: %s\n", qPrintable(respostas.mensagens.value(respostas.mensagens.size() - 1)));
        Linha("F4 \"Backup no pen-drive\" (janela do programa)", ms, piso, &olho, calado);
        for (const QString& z : QDir(saida).entryList({QStringLiteral("bkp_*.zip")}, QDir::Files))
            QFile::remove(saida + z);
    }

    {
        // TarvonelBkp, its program folder beside the installation.
        const QString programa = dir.path() + QStringLiteral("/tarvonelbkp/");
        QDir().mkpath(programa);
        qputenv("NORDELIX_PROGRAM_DIR", QFile::encodeName(programa));
        bkp::GravaListaPastas(programa, {bkp::EntradaLista{true, raiz}});
        const QString destino = saida + QStringLiteral("bkp/");
        QDir().mkpath(destino);
        respostas.pasta = destino;
        bkp::frmbackupendrive w;
        w.Load();
        w.show();
        qApp->processEvents();
        Olho olho(&w, w.lblprogresso);
        QElapsedTimer relogio;
        qint64 ultimoRegistro = 0;
        QObject::connect(w.txtzip, &QLineEdit::textChanged, &w, [&] { ultimoRegistro = relogio.elapsed(); });
        relogio.start();
        Silencio silencio;
        const double calado = silencio.Mede([&] { w.Command3->click(); });
        const double ms = double(relogio.elapsed());
        if (!respostas.mensagens.last().startsWith(QStringLiteral("Backup concluído com sucesso!")))
            std::printf("  ERRO: %s\n", qPrintable(respostas.mensagens.last()));
        Linha("TarvonelBkp \"Backup no pen-drive\": compactação", double(ultimoRegistro), piso, &olho);
        Linha("TarvonelBkp: inteiro, com a cópia verificada ao destino", ms, piso, nullptr, calado);
    }

    Linha("CompactaPasta sozinha, de novo (piso)", Piso(raiz, saida + QStringLiteral("piso.zip")), piso);
    dlg::SetHandler(nullptr);
    return 0;
}
