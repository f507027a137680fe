// The monitors' folders (the return folder and the others the monitors write in or take from) have
// one door: the owners of the requests handed to the monitors. They alone list, read and remove a
// file there; every window and routine asks them. Every other source is read here for a call that
// lists, reads or removes a file whose path comes from those folders: straight from the folder
// variables, or from a routine that builds a path under them (the owners' name builders, or any
// routine returning such a path), carried through the routine's own names, its members and the
// routines it hands the path to. A routine outside the owners that takes a path and lists, reads or
// removes it (a wrapper of the file calls) is such a call wherever it is given a path under the
// folders. What the scan cannot follow (a path kept in a table or in a member not named as members
// are, x_ or m_x; handed through a callback) the roads' own tests bind.
#include "testpaths.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace porta {

namespace {

// The owners: the requests' records and the one rule for their answers (entregas), the state of
// each kind read from them (estado), the monitor's folders and names as the owners read them
// (monitor_pastas), and each kind's reader of its own answers and archives, which the state's
// owner reads through (cancelamento, cartacorrecao, inutilizacao, registro_emissao, cte_resposta,
// mdfe_eventos); and the one place that speaks to the command-file monitor through its folder
// (monitor_acbr). No window is an owner.
const QStringList kDonos = [] {
    QStringList donos;
    for (const char* modulo :
         {"src/nfe/monitor_pastas", "src/nfe/entregas_nfe", "src/nfe/estado_nfe", "src/nfe/estado_inutilizacao",
          "src/nfe/cancelamento", "src/nfe/cartacorrecao", "src/nfe/inutilizacao", "src/nfe/registro_emissao",
          "src/transport/entregas_transporte", "src/transport/estado_cte", "src/transport/estado_mdfe",
          "src/transport/cte_resposta", "src/transport/mdfe_eventos", "src/output/monitor_acbr"})
        donos << QString::fromLatin1(modulo) + QStringLiteral(".cpp")
              << QString::fromLatin1(modulo) + QStringLiteral(".h");
    return donos;
}();

// The folders' variables.
const char* const kPastas =
    R"re(\bVar\s*\.\s*(PastaRetorno|PastaEnvio|PastaAutorizados|PastaValidar|PastaEnviados|PastaAcbrCte)\b)re";

// What may list, read or remove there outside the owners, and why: a file, or one routine of it.
struct Permitido {
    const char* arquivo;
    const char* funcao;     // "" for the whole file
    const char* argumento;  // a pattern the path given must match ("" for any)
    const char* motivo;
};
const Permitido kPermitidos[] = {
    {"src/maintenance/frmlimpacache.cpp", "", "",
     "\"Limpa cache\": on the clerk's confirmation, keeping the files of every request still out"},
    {"src/nfe/danfe_monitor.cpp", "MostraLog", "",
     "the monitor tools' log window (F10): the return folder's names, for the clerk to open a log"},
    {"src/nfe/danfe_monitor.cpp", "cmdExcluirLog_Click", "",
     "the monitor tools' log window: a file removed on the clerk's confirmation, keeping the files of every "
     "request still out"},
    {"src/nfe/frmverificaservico.cpp", "Command1_Click", R"re(^(achado|fs::Resolve\(r\))$)re",
     "the service query's own names (<stamp>-sta.txt, -sta.err, -ped-sta.err): read, and removed before it asks"},
    {"src/invoice/frmsaida.cpp", "Form_Unload", "^arquivo$",
     "the certificate query's own names (unique to the window): removed as the window closes"},
    {"src/invoice/frmsaida_estado.cpp", "VerificaCertificado", "^resposta$",
     "the certificate query's own answer, unique to the window"},
    {"src/nfe/frmnfe.cpp", "", R"re(^nfe::(ArquivoLoteXml\(chave\)|ArquivoReciboTxt\(NumeroLote\)|ArquivoResultadoTxt\(NumeroRecibo\))$)re",
     "the emission follow-up's twins (-lot.xml, -rec.txt, -pro-rec.txt) of an answer it read"},
    {"src/nfe/frmconsitnfe.cpp", "consulta", R"re(^fs::Resolve\((caminhoXml_|caminhoErro_|ArquivoTxt\(chave\))\)$)re",
     "the status query's own names (<key>-sit.xml, -sit.err, -sit.txt): removed before it asks, read and shown"},
};

// a sanar: calls still going around the owners, each to go through them. An entry that covers
// nothing any more fails the scan: it goes with the change that makes its routine ask the owners.
const std::vector<Permitido> kASanar{};

struct Primitiva {
    QString nome;   // as called: a routine's name (any qualification), or ".member" for a call on an object
    int argumento;  // the path's position (-1: the object the member is called on)
    QString acao;   // "lista", "le", "apaga"
    int minimo = 0, maximo = 99;   // how many arguments a call of it takes
    QString escopo{};              // a wrapper's namespace or class: a call qualified otherwise is another's
    QRegularExpression chamada{};  // its calls (made once: Prepara)
    QRegularExpression depois{};   // for a member: its call right after a temporary's parentheses
};

// A qualified name matches qualified only; a bare one under any qualification, or bare.
Primitiva Prepara(Primitiva p)
{
    const QString nome = QRegularExpression::escape(p.nome.startsWith(u'.') ? p.nome.mid(1) : p.nome);
    if (p.nome.startsWith(u'.') && p.argumento >= 0) {
        p.chamada = QRegularExpression(QStringLiteral(R"re((?:\.|->)\s*%1\s*(?=\())re").arg(nome));
    } else if (p.nome.startsWith(u'.')) {
        p.chamada = QRegularExpression(QStringLiteral(R"re((\w+)\s*(?:\.|->)\s*%1\s*\()re").arg(nome));
        p.depois = QRegularExpression(QStringLiteral(R"re(^\s*\.\s*%1\s*\()re").arg(nome));
    } else if (p.nome.contains(QStringLiteral("::"))) {
        p.chamada = QRegularExpression(QStringLiteral(R"re((?<![\w])%1\s*(?=[({]))re").arg(nome));
    } else {
        p.chamada = QRegularExpression(
            QStringLiteral(R"re((?<![\w.>])((?:\w+\s*::\s*)*)%1(?:\s+\w+)?\s*(?=[({]))re").arg(nome));
    }
    return p;
}

// The file calls themselves, and the owners' routines that hand a file's bytes or its removal to
// the caller as they are (a window calling them decides nothing through the owner).
const QList<Primitiva>& Primitivas()
{
    static const QList<Primitiva> p = [] {
        QList<Primitiva> l{
            {QStringLiteral("ListFiles"), 0, QStringLiteral("lista")},
            {QStringLiteral("QDirIterator"), 0, QStringLiteral("lista")},
            {QStringLiteral("directory_iterator"), 0, QStringLiteral("lista")},
            {QStringLiteral(".entryList"), -1, QStringLiteral("lista")},
            {QStringLiteral(".entryInfoList"), -1, QStringLiteral("lista")},
            {QStringLiteral(".setPath"), 0, QStringLiteral("lista")},  // a file list shows its folder's names
            {QStringLiteral("ReadAllBytes"), 0, QStringLiteral("le")},
            {QStringLiteral("ReadAllLines"), 0, QStringLiteral("le")},
            {QStringLiteral("LastLine"), 0, QStringLiteral("le")},
            {QStringLiteral("FirstLine"), 0, QStringLiteral("le")},
            {QStringLiteral("EndsWithLineEnd"), 0, QStringLiteral("le")},
            {QStringLiteral("EndsWith"), 0, QStringLiteral("le")},
            {QStringLiteral("LoadFile"), 0, QStringLiteral("le")},
            {QStringLiteral("UltimaLinha"), 0, QStringLiteral("le")},
            {QStringLiteral("CopyFile"), 0, QStringLiteral("le")},
            {QStringLiteral(".open"), -1, QStringLiteral("le")},
            {QStringLiteral(".open"), 0, QStringLiteral("le")},  // a reader opened on a path
            {QStringLiteral(".readAll"), -1, QStringLiteral("le")},
            {QStringLiteral("DeleteFile"), 0, QStringLiteral("apaga")},
            {QStringLiteral("QFile::remove"), 0, QStringLiteral("apaga")},
            {QStringLiteral("MoveFile"), 0, QStringLiteral("apaga")},
            {QStringLiteral("ApagaArquivos"), 0, QStringLiteral("apaga")},
            {QStringLiteral("RemoveLeftovers"), 0, QStringLiteral("apaga")},
            {QStringLiteral("RenewFolder"), 0, QStringLiteral("apaga")},
            {QStringLiteral(".remove"), -1, QStringLiteral("apaga")},
            {QStringLiteral(".removeRecursively"), -1, QStringLiteral("apaga")},
            {QStringLiteral("QFile::rename"), 0, QStringLiteral("apaga")},
            {QStringLiteral(".rename"), -1, QStringLiteral("apaga")},
            {QStringLiteral("QFile::copy"), 0, QStringLiteral("le")},
            {QStringLiteral(".copy"), -1, QStringLiteral("le")},
            {QStringLiteral("filesystem::remove"), 0, QStringLiteral("apaga")},
            {QStringLiteral("filesystem::remove_all"), 0, QStringLiteral("apaga")},
            {QStringLiteral("filesystem::rename"), 0, QStringLiteral("apaga")},
            {QStringLiteral("unlink"), 0, QStringLiteral("apaga")},
            {QStringLiteral("fopen"), 0, QStringLiteral("le")},
            {QStringLiteral("ifstream"), 0, QStringLiteral("le")},
        };
        for (Primitiva& q : l)
            q = Prepara(q);
        return l;
    }();
    return p;
}

int Linha(const QString& texto, qsizetype pos)
{
    return int(texto.left(pos).count(u'\n')) + 1;
}

// The text with its comments, preprocessor lines and the insides of its literals blanked (line
// ends kept): a parenthesis or a semicolon in a message is nothing to the reading below.
QString Limpa(const QString& t)
{
    QString s = t;
    const qsizetype n = s.size();
    auto branco = [&](qsizetype de, qsizetype ate) {
        for (qsizetype k = de; k < ate && k < n; ++k)
            if (s[k] != u'\n')
                s[k] = u' ';
    };
    bool inicioDeLinha = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (inicioDeLinha && c == u'#') {
            qsizetype j = i;
            while (j < n && !(s[j] == u'\n' && s[j - 1] != u'\\'))
                ++j;
            branco(i, j);
            i = j;
            continue;
        }
        if (!c.isSpace())
            inicioDeLinha = false;
        if (c == u'\n')
            inicioDeLinha = true;
        if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            qsizetype j = s.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            branco(i, j);
            i = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            branco(i, j);
            i = j;
        } else if (c == u'R' && i + 1 < n && s[i + 1] == u'"' &&
                   (i == 0 || !(s[i - 1].isLetterOrNumber() || s[i - 1] == u'_'))) {
            const qsizetype abre = s.indexOf(u'(', i + 2);
            if (abre < 0)
                break;
            const QString fim = u')' + s.mid(i + 2, abre - i - 2) + u'"';
            qsizetype j = s.indexOf(fim, abre);
            j = j < 0 ? n : j + fim.size();
            branco(i + 2, j - 1);
            i = j;
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && s[i - 1].isDigit() && i + 1 < n && s[i + 1].isDigit()))) {
            qsizetype j = i + 1;
            while (j < n && s[j] != c && s[j] != u'\n')
                j += s[j] == u'\\' ? 2 : 1;
            branco(i + 1, j);
            i = j + 1;
        } else {
            ++i;
        }
    }
    return s;
}

// Where the bracket opened at pos closes (the text's end when it never does).
qsizetype Fecha(const QString& t, qsizetype pos)
{
    const QChar abre = t[pos];
    const QChar fecha = abre == u'(' ? u')' : abre == u'{' ? u'}' : abre == u'[' ? u']' : u'>';
    int nivel = 0;
    for (qsizetype i = pos; i < t.size(); ++i) {
        if (t[i] == abre)
            ++nivel;
        else if (t[i] == fecha && --nivel == 0)
            return i;
    }
    return t.size();
}

// The arguments of a call whose parenthesis opens at pos, split at their own commas.
QStringList Argumentos(const QString& t, qsizetype pos)
{
    const qsizetype fim = Fecha(t, pos);
    QStringList args;
    int nivel = 0;
    qsizetype de = pos + 1;
    for (qsizetype i = pos + 1; i < fim; ++i) {
        const QChar c = t[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++nivel;
        else if (c == u')' || c == u'}' || c == u']')
            --nivel;
        else if (c == u',' && nivel == 0) {
            args << t.mid(de, i - de);
            de = i + 1;
        }
    }
    if (fim > pos + 1 && !t.mid(de, fim - de).trimmed().isEmpty())
        args << t.mid(de, fim - de);
    return args;
}

struct Funcao {
    QString nome;
    QStringList parametros;
    int obrigatorios = 0;                       // the parameters without a default
    bool devolveTexto = false;                  // returns a string or a list of them (a path may come back)
    bool local = false;                         // a lambda kept in a name: called only where it is seen
    QString escopo;                             // its namespace or class (the innermost)
    qsizetype cabeca = 0, inicio = 0, fim = 0;  // its head and body [inicio, fim) in the cleaned text
};

const QSet<QString>& PalavrasReservadas()
{
    static const QSet<QString> p{QStringLiteral("if"),        QStringLiteral("for"),
                                 QStringLiteral("while"),     QStringLiteral("switch"),
                                 QStringLiteral("return"),    QStringLiteral("sizeof"),
                                 QStringLiteral("decltype"),  QStringLiteral("catch"),
                                 QStringLiteral("alignas"),   QStringLiteral("static_assert"),
                                 QStringLiteral("noexcept"),  QStringLiteral("new"),
                                 QStringLiteral("delete"),    QStringLiteral("throw"),
                                 QStringLiteral("co_return"), QStringLiteral("else"),
                                 QStringLiteral("do"),        QStringLiteral("case"),
                                 QStringLiteral("const"),     QStringLiteral("auto"),
                                 QStringLiteral("static"),    QStringLiteral("using"),
                                 QStringLiteral("typename"),  QStringLiteral("template"),
                                 QStringLiteral("emit"),      QStringLiteral("goto"),
                                 QStringLiteral("operator")};
    return p;
}

// The parameters' names of a list "(const QString& a, int b = 2)".
QStringList NomesDosParametros(const QString& t, qsizetype abre)
{
    QStringList nomes;
    static const QRegularExpression ultimo(QStringLiteral(R"re((\w+)\s*(?:\[[^\]]*\]\s*)?$)re"));
    for (QString p : Argumentos(t, abre)) {
        const qsizetype igual = p.indexOf(u'=');
        if (igual >= 0)
            p = p.left(igual);
        const auto m = ultimo.match(p.trimmed());
        const QString nome = m.hasMatch() ? m.captured(1) : QString();
        // A parameter without a name ("const QString&") holds nothing to follow.
        nomes << (p.trimmed().contains(QRegularExpression(QStringLiteral(R"re(\w[\s&*]+\w+\s*$)re"))) ? nome
                                                                                                      : QString());
    }
    return nomes;
}

int Obrigatorios(const QString& t, qsizetype abre)
{
    int n = 0;
    for (const QString& p : Argumentos(t, abre))
        n += p.contains(u'=') ? 0 : 1;
    return n;
}

// The named lambdas inside a body: "auto le = [&](const QString& c) { ... };".
void Lambdas(const QString& t, qsizetype de, qsizetype ate, QList<Funcao>& out)
{
    static const QRegularExpression lambda(QStringLiteral(R"re(\b(\w+)\s*=\s*\[[^\]]*\]\s*(?=\())re"));
    for (auto it = lambda.globalMatch(t.mid(de, ate - de)); it.hasNext();) {
        const auto m = it.next();
        const qsizetype abre = de + m.capturedEnd();
        const qsizetype fechaP = Fecha(t, abre);
        const qsizetype chave = t.indexOf(u'{', fechaP);
        if (chave < 0 || chave >= ate ||
            !t.mid(fechaP + 1, chave - fechaP - 1)
                 .trimmed()
                 .remove(QRegularExpression(QStringLiteral(R"re(mutable|noexcept|->\s*[\w:<>&*\s]+)re")))
                 .trimmed()
                 .isEmpty())
            continue;
        Funcao f;
        f.nome = m.captured(1);
        f.parametros = NomesDosParametros(t, abre);
        f.obrigatorios = Obrigatorios(t, abre);
        f.local = true;
        f.devolveTexto = true;
        f.cabeca = abre;
        f.inicio = chave;
        f.fim = Fecha(t, chave) + 1;
        out << f;
    }
}

// The routines defined between de and ate (a namespace's or a class's body, or the whole text).
void Funcoes(const QString& t, qsizetype de, qsizetype ate, QList<Funcao>& out, const QString& escopo = {})
{
    static const QRegularExpression nomeDoRecipiente(
        QStringLiteral(R"re(\b(?:namespace|class|struct|union)\s+(?:\w+\s*::\s*)*(\w+))re"));
    static const QRegularExpression recipiente(QStringLiteral(R"re(\b(namespace|class|struct|union|extern)\b)re"));
    static const QRegularExpression enumeracao(QStringLiteral(R"re(\benum\b)re"));
    static const QRegularExpression nomeAntes(QStringLiteral(R"re(((?:\w+\s*::\s*)*~?\w+)\s*$)re"));
    static const QRegularExpression texto(QStringLiteral(R"re(\b(QString|QStringList|auto)\b)re"));
    qsizetype cabeca = de;
    for (qsizetype i = de; i < ate; ++i) {
        const QChar c = t[i];
        if (c == u';' || c == u'}') {
            cabeca = i + 1;
            continue;
        }
        if (c == u'(') {  // a parenthesis of the head is skipped whole (a default argument's braces)
            i = Fecha(t, i);
            continue;
        }
        if (c != u'{')
            continue;
        const qsizetype fim = Fecha(t, i);
        const QString cab = t.mid(cabeca, i - cabeca);
        if (enumeracao.match(cab).hasMatch() || cab.trimmed().endsWith(u'=')) {
        } else if (recipiente.match(cab).hasMatch() && !cab.contains(u'(')) {
            const auto n = nomeDoRecipiente.match(cab);
            Funcoes(t, i + 1, fim, out, n.hasMatch() ? n.captured(1) : escopo);
        } else if (cab.contains(u'(')) {
            // The head's first parenthesis after a name that is no keyword opens the parameters.
            for (qsizetype k = cabeca; k < i; ++k) {
                if (t[k] != u'(')
                    continue;
                const auto m = nomeAntes.match(t.mid(cabeca, k - cabeca));
                const QString nome =
                    m.hasMatch() ? m.captured(1).section(QStringLiteral("::"), -1).trimmed() : QString();
                const QString qualificador =
                    m.hasMatch() ? m.captured(1).section(QStringLiteral("::"), -2, -2).trimmed() : QString();
                if (nome.isEmpty() || PalavrasReservadas().contains(nome)) {
                    k = Fecha(t, k);
                    continue;
                }
                Funcao f;
                f.nome = nome;
                f.parametros = NomesDosParametros(t, k);
                f.obrigatorios = Obrigatorios(t, k);
                f.devolveTexto = texto.match(t.mid(cabeca, k - cabeca)).hasMatch();
                f.escopo = qualificador.isEmpty() ? escopo : qualificador;
                f.cabeca = cabeca;
                f.inicio = i;
                f.fim = fim + 1;
                out << f;
                Lambdas(t, i, fim, out);
                break;
            }
        }
        i = fim;
        cabeca = fim + 1;
    }
}

// One source as the scan reads it.
struct Fonte {
    QString relativo;
    QString limpo;
    QList<Funcao> funcoes;
    QSet<QString> membros;               // its members holding a path under the folders
    QHash<QString, QString> apelidos{};  // "namespace canc = nfe::cancelamento;": canc -> cancelamento
    QSet<QString> listas{};              // its file lists pointed at a folder there: their Path() is one
};

// The calls that give back a path they are given (or a piece of it): a path passes through them.
const QSet<QString>& Preservam()
{
    static const QSet<QString> p{
        QStringLiteral("Join"),
        QStringLiteral("Folder"),
        QStringLiteral("Resolve"),
        QStringLiteral("PathIn"),
        QStringLiteral("FromWindowsPath"),
        QStringLiteral("QString"),
        QStringLiteral("QStringLiteral"),
        QStringLiteral("QLatin1String"),
        QStringLiteral("QStringList"),
        QStringLiteral("arg"),
        QStringLiteral("mid"),
        QStringLiteral("left"),
        QStringLiteral("right"),
        QStringLiteral("chopped"),
        QStringLiteral("trimmed"),
        QStringLiteral("simplified"),
        QStringLiteral("replace"),
        QStringLiteral("section"),
        QStringLiteral("toLower"),
        QStringLiteral("toUpper"),
        QStringLiteral("value"),
        QStringLiteral("at"),
        QStringLiteral("first"),
        QStringLiteral("last"),
        QStringLiteral("constFirst"),
        QStringLiteral("constLast"),
        QStringLiteral("takeFirst"),
        QStringLiteral("takeLast"),
        QStringLiteral("path"),
        QStringLiteral("absolutePath"),
        QStringLiteral("absoluteFilePath"),
        QStringLiteral("filePath"),
        QStringLiteral("canonicalFilePath"),
        QStringLiteral("QFileInfo"),
        QStringLiteral("QDir"),
        QStringLiteral("move"),
        QStringLiteral("optional"),
        QStringLiteral("append"),
        QStringLiteral("prepend"),
        QStringLiteral("push_back"),
        QStringLiteral("emplace_back"),
        QStringLiteral("insert"),
    };
    return p;
}

// The expression with the arguments of every other call blanked: what such a call gives back (a
// flag, a text read, a count) is no path, whatever it was given.
QString SoCaminho(const QString& e, const QSet<QString>& rotinas)
{
    static const QRegularExpression chamada(QStringLiteral(R"re((\w+)\s*(?=\())re"));
    QString s = e;
    qsizetype de = 0;
    for (;;) {
        const auto m = chamada.match(s, de);
        if (!m.hasMatch())
            break;
        const qsizetype abre = m.capturedEnd();
        if (Preservam().contains(m.captured(1)) || rotinas.contains(m.captured(1))) {
            de = abre + 1;
            continue;
        }
        const qsizetype fecha = std::min(Fecha(s, abre), s.size());
        for (qsizetype k = abre + 1; k < fecha; ++k)
            s[k] = u' ';
        de = fecha;
    }
    return s;
}

// The expressions' taint: the folders, the routines that return a path under them, and names.
struct Contagio {
    QRegularExpression pastas{QString::fromLatin1(kPastas)};
    QSet<QString> rotinas;                  // routines returning a path under the folders
    QSet<QString> passagem;                 // and those giving back what they are given: a path passes
    QHash<QString, QSet<QString>> escopos;  // each one's namespaces or classes
    QRegularExpression rotinasRe;

    void Acrescenta(const Funcao& fn)
    {
        rotinas.insert(fn.nome);
        passagem.insert(fn.nome);
        escopos[fn.nome].insert(fn.escopo);
        QStringList nomes(rotinas.begin(), rotinas.end());
        nomes.sort();
        rotinasRe =
            QRegularExpression(QStringLiteral(R"re((?<![\w.>])((?:\w+\s*::\s*)*)(%1)\s*\()re").arg(nomes.join(u'|')));
    }
    // Whether e calls one of them: a call qualified with another namespace is another routine's.
    bool Chama(const QString& e, const QHash<QString, QString>& apelidos) const
    {
        if (rotinas.isEmpty())
            return false;
        for (auto it = rotinasRe.globalMatch(e); it.hasNext();) {
            const auto m = it.next();
            QString q = m.captured(1).trimmed();
            if (q.isEmpty())
                return true;
            q.chop(2);
            q = q.section(QStringLiteral("::"), -1).trimmed();
            if (escopos.value(m.captured(2)).contains(apelidos.value(q, q)))
                return true;
        }
        return false;
    }
};

// Whether e takes the folder of one of these file lists ("File1->Path()").
bool DaLista(const QString& e, const QSet<QString>& listas)
{
    if (listas.isEmpty() || !e.contains(QStringLiteral("Path")))
        return false;
    static const QRegularExpression caminho(QStringLiteral(R"re((\w+)\s*(?:\.|->)\s*Path\s*\()re"));
    for (auto it = caminho.globalMatch(e); it.hasNext();)
        if (listas.contains(it.next().captured(1)))
            return true;
    return false;
}

bool TemNome(const QString& expr, const QSet<QString>& nomes)
{
    if (nomes.isEmpty())
        return false;
    static const QRegularExpression palavra(QStringLiteral(R"re((?<![\w.:>])(\w+)\b)re"));
    for (auto it = palavra.globalMatch(expr); it.hasNext();) {
        const auto m = it.next();
        // "a.b" reaches b through a; "this->x_" is the member x_.
        const qsizetype antes = m.capturedStart() - 2;
        if (antes >= 0 && expr.mid(antes, 2) == QStringLiteral("->") &&
            expr.left(antes).trimmed().endsWith(QStringLiteral("this")) == false)
            continue;
        if (nomes.contains(m.captured(1)))
            return true;
    }
    return false;
}

// The pieces of a body the taint moves through: statements, cut at ';' and at the braces of a
// block (a braced list or initialiser stays in its statement: "return {a, b};").
QStringList Declaracoes(const QString& corpo)
{
    static const QRegularExpression bloco(
        QStringLiteral(R"re((?:[);{}\]]|\b(?:else|do|try|mutable|const|noexcept))\s*$)re"));
    QStringList out;
    qsizetype de = 0;
    int parenteses = 0;
    static const QRegularExpression cabecalho(QStringLiteral(R"re(\G(?:if|for|while|switch)\s*\()re"));
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        const QChar c = corpo[i];
        // A statement's head ("for (...)", "if (...)") is one piece, its body another.
        if ((i == 0 || !(corpo[i - 1].isLetterOrNumber() || corpo[i - 1] == u'_')) && parenteses == 0) {
            if (const auto m = cabecalho.match(corpo, i); m.hasMatch()) {
                const qsizetype fim = Fecha(corpo, m.capturedEnd() - 1);
                out << corpo.mid(de, fim + 1 - de);
                de = fim + 1;
                i = fim;
                continue;
            }
        }
        if (c == u'(')
            ++parenteses;
        else if (c == u')')
            --parenteses;
        if (c == u'{' && !bloco.match(corpo.left(i).right(40)).hasMatch() && i > 0) {
            i = Fecha(corpo, i);  // part of the statement
            continue;
        }
        if ((c == u';' && parenteses <= 0) || c == u'{' || c == u'}') {
            out << corpo.mid(de, i - de);
            de = i + 1;
            parenteses = 0;
        }
    }
    out << corpo.mid(de);
    return out;
}

// The names of a body that hold a path under the folders (or, for a wrapper's question, derive
// from its parameter): sementes to start, grown through the body's assignments.
QSet<QString> NomesContagiados(const QString& corpo, QSet<QString> nomes,
                               const std::function<bool(const QString&)>& fonte, const QSet<QString>& rotinas)
{
    static const QRegularExpression porCada(QStringLiteral(R"re(\bfor\s*\((.*[^:]):(?!:)(.*)$)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression declarada(
        QStringLiteral(
            R"re(^\s*(?:(?:const|static|constexpr|inline)\s+)*([\w:]+(?:\s*<.*>)?)[\s&*]+(\w+)\s*[\({](.*)$)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ligada(QStringLiteral(R"re(\[([\w\s,]+)\]\s*$)re"));
    static const QRegularExpression ultimo(QStringLiteral(R"re((\w+)\s*(?:\[[^\]]*\]\s*)?$)re"));
    static const QRegularExpression acrescenta(
        QStringLiteral(
            R"re((?<![\w.>:])(\w+)\s*(?:<<|\.\s*(?:append|push_back|prepend|insert|emplace_back)\s*\()(.*)$)re"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression inicializa(QStringLiteral(R"re([:,]\s*(\w+_|m_\w+)\s*[({])re"));
    auto contagiado = [&](const QString& bruta) {
        const QString e = SoCaminho(bruta, rotinas);
        return fonte(e) || TemNome(e, nomes);
    };
    const QStringList declaracoes = Declaracoes(corpo);
    for (bool mudou = true; mudou;) {
        mudou = false;
        auto marca = [&](const QString& nome) {
            if (!nome.isEmpty() && !PalavrasReservadas().contains(nome) && !nomes.contains(nome)) {
                nomes.insert(nome);
                mudou = true;
            }
        };
        for (const QString& d : declaracoes) {
            if (const auto m = porCada.match(d); m.hasMatch()) {
                if (contagiado(m.captured(2))) {
                    if (const auto b = ligada.match(m.captured(1)); b.hasMatch())
                        for (const QString& n : b.captured(1).split(u','))
                            marca(n.trimmed());
                    else if (const auto u = ultimo.match(m.captured(1).trimmed()); u.hasMatch())
                        marca(u.captured(1));
                }
                continue;
            }
            // An assignment: its first '=' that compares nothing.
            qsizetype igual = -1;
            int nivel = 0;
            for (qsizetype i = 0; i < d.size(); ++i) {
                const QChar c = d[i];
                if (c == u'(' || c == u'[' || c == u'{')
                    ++nivel;
                else if (c == u')' || c == u']' || c == u'}')
                    --nivel;
                else if (c == u'=' && nivel == 0) {
                    const QChar antes = i > 0 ? d[i - 1] : QChar();
                    const QChar depois = i + 1 < d.size() ? d[i + 1] : QChar();
                    if (depois == u'=' || antes == u'=' || antes == u'!' || antes == u'<' || antes == u'>') {
                        ++i;
                        continue;
                    }
                    igual = i;
                    break;
                }
            }
            if (igual >= 0) {
                if (contagiado(d.mid(igual + 1))) {
                    QString esquerda = d.left(igual);
                    if (esquerda.endsWith(u'+') || esquerda.endsWith(u'|'))
                        esquerda.chop(1);
                    if (const auto b = ligada.match(esquerda); b.hasMatch())
                        for (const QString& n : b.captured(1).split(u','))
                            marca(n.trimmed());
                    else if (const auto u = ultimo.match(esquerda.trimmed()); u.hasMatch())
                        marca(u.captured(1));
                }
                continue;
            }
            if (const auto m = declarada.match(d); m.hasMatch() && !PalavrasReservadas().contains(m.captured(1))) {
                if (contagiado(m.captured(3)))
                    marca(m.captured(2));
                continue;
            }
            if (const auto m = acrescenta.match(d); m.hasMatch() && contagiado(m.captured(2)))
                marca(m.captured(1));
            // A constructor's member initialisers: ": pasta_(Var.PastaRetorno), n_{0}".
            for (auto it = inicializa.globalMatch(d); it.hasNext();) {
                const auto m = it.next();
                const qsizetype abre = m.capturedEnd() - 1;
                if (contagiado(d.mid(abre + 1, Fecha(d, abre) - abre - 1)))
                    marca(m.captured(1));
            }
        }
    }
    return nomes;
}

// The objects of a body whose type lists, reads or removes (QFile, QDir).
QSet<QString> ObjetosDeArquivo(const QString& corpo)
{
    static const QRegularExpression objeto(
        QStringLiteral(R"re(\b(?:QFile|QDir|QSaveFile)\b(?:\s*[&*])?\s+(\w+)\s*[({;=])re"));
    QSet<QString> out;
    for (auto it = objeto.globalMatch(corpo); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

struct Chamada {
    qsizetype pos;
    QString primitiva;
    QString acao;
    QString argumento;
};

// The calls of primitives in a body (with the wrappers known), each with the path it is given.
QList<Chamada> Chamadas(const QString& corpo, const QList<Primitiva>& primitivas, const QSet<QString>& objetos,
                        const QHash<QString, QString>& apelidos = {})
{
    QList<Chamada> out;
    static const QRegularExpression temporario(QStringLiteral(R"re(\b(?:QFile|QDir|QSaveFile)\s*(?=[({]))re"));
    for (const Primitiva& p : primitivas) {
        if (!corpo.contains(p.nome.startsWith(u'.') ? p.nome.mid(1) : p.nome.section(QStringLiteral("::"), -1)))
            continue;
        if (p.nome.startsWith(u'.') && p.argumento >= 0) {
            for (auto it = p.chamada.globalMatch(corpo); it.hasNext();) {
                const auto m = it.next();
                const QStringList args = Argumentos(corpo, m.capturedEnd());
                if (p.argumento < args.size())
                    out << Chamada{m.capturedStart(), p.nome, p.acao, args[p.argumento]};
            }
            continue;
        }
        if (p.nome.startsWith(u'.')) {
            for (auto it = p.chamada.globalMatch(corpo); it.hasNext();) {
                const auto m = it.next();
                if (objetos.contains(m.captured(1)))
                    out << Chamada{m.capturedStart(), p.nome, p.acao, m.captured(1)};
            }
            // On a temporary: QDir(path).entryList(), QFile(path).remove().
            for (auto it = temporario.globalMatch(corpo); it.hasNext();) {
                const auto m = it.next();
                const qsizetype abre = m.capturedEnd();
                const qsizetype fecha = Fecha(corpo, abre);
                if (p.depois.match(corpo.mid(fecha + 1, 60)).hasMatch())
                    out << Chamada{m.capturedStart(), p.nome, p.acao, corpo.mid(abre + 1, fecha - abre - 1)};
            }
            continue;
        }
        for (auto it = p.chamada.globalMatch(corpo); it.hasNext();) {
            const auto m = it.next();
            if (!p.escopo.isEmpty() && !m.captured(1).trimmed().isEmpty()) {
                QString q = m.captured(1).trimmed();
                q.chop(2);
                q = q.section(QStringLiteral("::"), -1).trimmed();
                if (apelidos.value(q, q) != p.escopo)
                    continue;
            }
            const QStringList args = Argumentos(corpo, m.capturedEnd());
            if (p.argumento < args.size() && args.size() >= p.minimo && args.size() <= p.maximo)
                out << Chamada{m.capturedStart(), p.nome, p.acao, args[p.argumento]};
        }
    }
    return out;
}

struct Achado {
    QString arquivo;
    QString funcao;
    int linha = 0;
    QString texto;
    QString argumento;
};

// The scan over a set of sources: each call outside the owners that lists, reads or removes a
// file under the monitors' folders.
QList<Achado> Varre(QList<Fonte> fontes, const QStringList& donos)
{
    static const QRegularExpression apelido(
        QStringLiteral(R"re(\bnamespace\s+(\w+)\s*=\s*(?:\w+\s*::\s*)*(\w+)\s*;)re"));
    for (Fonte& f : fontes) {
        Funcoes(f.limpo, 0, f.limpo.size(), f.funcoes);
        for (auto it = apelido.globalMatch(f.limpo); it.hasNext();) {
            const auto m = it.next();
            f.apelidos.insert(m.captured(1), m.captured(2));
        }
    }
    Contagio c;
    auto ehDono = [&](const Fonte& f) { return donos.contains(f.relativo); };
    // The file layer itself: its calls are the ones looked for.
    auto ehCamada = [](const Fonte& f) { return f.relativo.startsWith(QLatin1String("src/platform/")); };
    auto corpoDe = [](const Fonte& f, const Funcao& fn) {
        // The head after the parameters holds a constructor's member initialisers.
        return f.limpo.mid(fn.cabeca, fn.fim - fn.cabeca);
    };
    auto sementes = [&](const Fonte& f) {
        return [&c, &f](const QString& e) {
            return c.pastas.match(e).hasMatch() || c.Chama(e, f.apelidos) || TemNome(e, f.membros) ||
                   DaLista(e, f.listas);
        };
    };
    static const QRegularExpression devolve(QStringLiteral(R"re(\breturn\b(.*)$)re"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression membro(QStringLiteral(R"re(^(\w+_|m_\w+)$)re"));
    static const QRegularExpression apontada(QStringLiteral(R"re((\w+)\s*(?:\.|->)\s*setPath\s*\()re"));
    // The routines that give back what they are given (a list of paths filtered, a path made
    // whole): a path passes through them as through the calls of Preservam.
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (const Fonte& f : fontes) {
            if (ehCamada(f))
                continue;
            for (const Funcao& fn : f.funcoes) {
                if (!fn.devolveTexto || fn.local || c.passagem.contains(fn.nome))
                    continue;
                QSet<QString> parametros;
                for (const QString& p : fn.parametros)
                    if (!p.isEmpty())
                        parametros.insert(p);
                if (parametros.isEmpty())
                    continue;
                const QString corpoSo = f.limpo.mid(fn.inicio, fn.fim - fn.inicio);
                const QSet<QString> nomes =
                    NomesContagiados(corpoSo, parametros, [](const QString&) { return false; }, c.passagem);
                for (const QString& d : Declaracoes(corpoSo)) {
                    const auto m = devolve.match(d);
                    if (m.hasMatch() && TemNome(SoCaminho(m.captured(1), c.passagem), nomes)) {
                        c.passagem.insert(fn.nome);
                        mudou = true;
                        break;
                    }
                }
            }
        }
    }
    // The routines returning a path under the folders, and the members holding one, until none
    // is added.
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (Fonte& f : fontes) {
            if (ehCamada(f))
                continue;
            for (const Funcao& fn : f.funcoes) {
                const QString corpo = corpoDe(f, fn);
                if (!sementes(f)(corpo))
                    continue;
                const QSet<QString> nomes = NomesContagiados(corpo, {}, sementes(f), c.passagem);
                for (const QString& n : nomes)
                    if (membro.match(n).hasMatch() && !f.membros.contains(n)) {
                        f.membros.insert(n);
                        mudou = true;
                    }
                for (auto it = apontada.globalMatch(corpo); it.hasNext();) {
                    const auto m = it.next();
                    const QStringList args = Argumentos(corpo, m.capturedEnd() - 1);
                    const QString arg = args.isEmpty() ? QString() : SoCaminho(args.first(), c.passagem);
                    if (!f.listas.contains(m.captured(1)) && (sementes(f)(arg) || TemNome(arg, nomes))) {
                        f.listas.insert(m.captured(1));
                        mudou = true;
                    }
                }
                if (!fn.devolveTexto || fn.local || c.escopos.value(fn.nome).contains(fn.escopo) ||
                    Preservam().contains(fn.nome))
                    continue;
                const QString corpoSo = f.limpo.mid(fn.inicio, fn.fim - fn.inicio);
                for (const QString& d : Declaracoes(corpoSo)) {
                    const auto m = devolve.match(d);
                    const QString e = SoCaminho(m.captured(1), c.passagem);
                    if (m.hasMatch() && (sementes(f)(e) || TemNome(e, nomes))) {
                        c.Acrescenta(fn);
                        mudou = true;
                        break;
                    }
                }
            }
        }
    }
    // The wrappers: routines outside the owners that hand a parameter to a call above, until none
    // is added; a named lambda is one in its own source only.
    QList<Primitiva> primitivas = Primitivas();
    QHash<QString, QList<Primitiva>> locais;  // by source
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (const Fonte& f : fontes) {
            if (ehDono(f) || ehCamada(f))
                continue;
            for (const Funcao& fn : f.funcoes) {
                const QString corpo = corpoDe(f, fn);
                const QList<Primitiva> conhecidas = primitivas + locais.value(f.relativo);
                if (Chamadas(corpo, conhecidas, ObjetosDeArquivo(corpo)).isEmpty())
                    continue;
                for (int i = 0; i < fn.parametros.size(); ++i) {
                    const QString& p = fn.parametros[i];
                    if (p.isEmpty())
                        continue;
                    const bool ja = std::any_of(conhecidas.begin(), conhecidas.end(), [&](const Primitiva& q) {
                        return q.nome == fn.nome && q.argumento == i;
                    });
                    if (ja)
                        continue;
                    const QSet<QString> nomes = NomesContagiados(
                        corpo, {p}, [](const QString&) { return false; }, c.passagem);
                    QSet<QString> objetos = ObjetosDeArquivo(corpo);
                    objetos &= nomes;
                    for (const Chamada& ch : Chamadas(corpo, conhecidas, objetos, f.apelidos)) {
                        if (ch.argumento.isEmpty() ||
                            !(TemNome(SoCaminho(ch.argumento, c.passagem), nomes) || objetos.contains(ch.argumento)))
                            continue;
                        Primitiva nova = Prepara({fn.nome, i, ch.acao, fn.obrigatorios, int(fn.parametros.size())});
                        nova.escopo = fn.escopo;
                        if (fn.local)
                            locais[f.relativo] << nova;
                        else
                            primitivas << nova;
                        mudou = true;
                        break;
                    }
                }
            }
        }
    }
    QList<Achado> achados;
    for (const Fonte& f : fontes) {
        if (ehDono(f))
            continue;
        const QList<Primitiva> conhecidas = primitivas + locais.value(f.relativo);
        QSet<qsizetype> vistos;
        for (const Funcao& fn : f.funcoes) {
            const QString corpo = corpoDe(f, fn);
            if (!sementes(f)(corpo))
                continue;
            const QSet<QString> nomes = NomesContagiados(corpo, {}, sementes(f), c.passagem);
            QSet<QString> objetos = ObjetosDeArquivo(corpo);
            objetos &= nomes + f.membros;
            for (const Chamada& ch : Chamadas(corpo, conhecidas, objetos, f.apelidos)) {
                const QString arg = SoCaminho(ch.argumento, c.passagem);
                const bool contagiado = objetos.contains(ch.argumento) || sementes(f)(arg) || TemNome(arg, nomes);
                // A call inside a lambda is seen from the lambda and from the routine around it.
                if (!contagiado || vistos.contains(fn.cabeca + ch.pos))
                    continue;
                vistos.insert(fn.cabeca + ch.pos);
                achados << Achado{f.relativo, fn.nome, Linha(f.limpo, fn.cabeca + ch.pos),
                                  QStringLiteral("%1 %2(%3)").arg(ch.acao, ch.primitiva, ch.argumento.simplified()),
                                  ch.argumento.simplified()};
            }
        }
    }
    return achados;
}

Fonte Le(const QString& relativo, const QString& texto)
{
    return Fonte{relativo, Limpa(texto), {}, {}};
}

QList<Fonte> Fontes()
{
    const QString raiz = QStringLiteral(NORDELIX_SOURCE_DIR "/");
    QList<Fonte> fontes;
    for (QDirIterator it(raiz + QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString caminho = it.next();
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            ADD_FAILURE() << caminho.toStdString();
        fontes << Le(caminho.mid(raiz.size()), QString::fromUtf8(f.readAll()));
    }
    return fontes;
}

}  // namespace

// The reader sees each shape a window takes to go around the owners, and passes over what only
// names a file there or asks the owners.
TEST(PortaDoRetorno, TheScanSeesEachWayAround)
{
    struct Caso {
        const char* nome;
        const char* fonte;
        int achados;
    } casos[] = {
        {"apagado direto", R"src(void frmX::Limpa() { fs::DeleteFile(Var.PastaRetorno + chave + "-nfe.err"); })src", 1},
        {"por um nome",
         R"src(void frmX::Le() {
             const QString caminho = fs::Join(Var.PastaRetorno, nome);
             QString outro;
             outro = caminho;
             const auto bytes = text::ReadAllBytes(outro);
         })src",
         1},
        {"listado",
         R"src(QStringList frmX::Lista() { QDir d(Var.PastaEnvio); return d.entryList(QDir::Files); }
         void frmX::Outra() { for (const QString& n : fs::ListFiles(Var.PastaRetorno, "*.err")) Mostra(n); })src",
         2},
        {"embrulhado",
         R"src(static bool Apaga(const QString& p) { QFile f(p); return f.remove(); }
         static void Apaga2(const QString& q, int n) { const QString r = q; Apaga(r); }
         void frmX::Limpa() { Apaga2(Var.PastaRetorno + chave, 1); Apaga(QStringLiteral("/tmp/x")); })src",
         1},
        {"lambda",
         R"src(void frmX::Limpa() {
             auto apaga = [](const QString& c) { QFile::remove(c); };
             apaga(Var.PastaRetorno + chave + "-sit.err");
         })src",
         1},
        {"nome construido",
         R"src(QString ArquivoDoEvento(const QString& k) { return fs::Join(Var.PastaAutorizados, k + "-eve.xml"); }
         void frmX::Le() { const auto linha = nfe::UltimaLinha(ArquivoDoEvento(chave)); })src",
         1},
        {"membro",
         R"src(frmX::frmX(QWidget* p) : QDialog(p), pasta_(Var.PastaValidar) {}
         void frmX::Le() { for (const QString& n : fs::ListFiles(pasta_)) {} })src",
         1},
        {"lista de caminhos",
         R"src(void frmX::Limpa() {
             QStringList velhas;
             velhas << fs::Join(Var.PastaRetorno, a) << b;
             nfe::ApagaArquivos(velhas);
         })src",
         1},
        {"sem chaves",
         R"src(void frmX::Limpa() {
             QStringList velhas;
             if (ok)
                 for (const QString& n : nomes)
                     velhas << fs::Join(Var.PastaRetorno, n);
             nfe::ApagaArquivos(velhas);
         })src",
         1},
        {"filtrada",
         R"src(QStringList Filtra(const QStringList& l) { QStringList o; for (const QString& c : l) if (Bom(c)) o << c; return o; }
         void frmX::Limpa() { QStringList v{Var.PastaRetorno + k}; nfe::ApagaArquivos(Filtra(v)); })src",
         1},
        {"lista devolvida",
         R"src(QStringList Velhas(const QString& k) { return {Var.PastaRetorno + k + "-a", Var.PastaRetorno + k + "-b"}; }
         void frmX::Limpa() { for (const QString& r : Velhas(k)) if (fs::FileExists(r)) fs::DeleteFile(r); })src",
         1},
        {"por outras chamadas",
         R"src(void frmX::Move() {
             QFile::rename(Var.PastaRetorno + a, b);
             QFile(Var.PastaRetorno + c).remove();
             std::filesystem::remove((Var.PastaEnvio + d).toStdString());
         })src",
         3},
        {"lista de arquivos",
         R"src(void frmX::Mostra() { File2->setPath(Var.PastaRetorno); File2->Refresh(); }
         QString frmX::escolhido() { return fs::Join(File2->Path(), File2->currentItem()->text()); }
         void frmX::Exclui() { const QString a = escolhido(); if (fs::FileExists(a)) fs::DeleteFile(a); })src",
         2},
        {"so existe", R"src(bool frmX::Ha() { return fs::FileExists(Var.PastaRetorno + chave + "-sit.xml"); })src", 0},
        {"escreve o pedido",
         R"src(void frmX::Envia() { text::WriteAllLines(Var.PastaEnvio + chave + "-ped-sit.xml", linhas, true); })src",
         0},
        {"pede ao dono",
         R"src(void frmX::Espera() { const auto r = transporte::LeRespostaDoEvento(banco, Var.PastaRetorno + nome); })src",
         0},
        {"outra pasta",
         R"src(void frmX::Limpa() { fs::DeleteFile(Var.PastaDados + "x.txt"); const QString comentario = "Var.PastaRetorno"; })src",
         0},
        {"lista qualquer", R"src(void frmX::F() { QStringList l; l << Var.PastaRetorno; l.remove(0); })src", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<Achado> achados = Varre({Le(QStringLiteral("src/x/frmx.cpp"), QString::fromUtf8(c.fonte))}, kDonos);
        QStringList texto;
        for (const Achado& a : achados)
            texto << QStringLiteral("%1:%2 %3").arg(a.funcao).arg(a.linha).arg(a.texto);
        EXPECT_EQ(achados.size(), c.achados) << texto.join(u'\n').toStdString();
    }
    // The owners may: the same call in an owner's source is its own.
    const QList<Achado> dono =
        Varre({Le(kDonos.first(), QStringLiteral("void F() { fs::DeleteFile(Var.PastaRetorno + k); }"))}, kDonos);
    EXPECT_TRUE(dono.isEmpty());
    // A wrapper in one source is seen from another.
    const QList<Achado> dois =
        Varre({Le(QStringLiteral("src/x/util.cpp"),
                  QStringLiteral("QByteArray Le(const QString& c) { return *text::ReadAllBytes(c); }")),
               Le(QStringLiteral("src/x/frmx.cpp"), QStringLiteral("void G() { Le(Var.PastaRetorno + k); }"))},
              kDonos);
    ASSERT_EQ(dois.size(), 1);
    EXPECT_EQ(dois.first().arquivo, QStringLiteral("src/x/frmx.cpp"));
    // A name builder is known by its namespace: another namespace's routine of the same name (or
    // an alias of its own) is told apart.
    const QList<Achado> nomes = Varre(
        {Le(QStringLiteral("src/x/nomes.cpp"),
            QStringLiteral("namespace nfe { QString ArquivoLote(const QString& k) { return Var.PastaRetorno + k; } }")),
         Le(QStringLiteral("src/x/frmx.cpp"),
            QStringLiteral("namespace n = nfe;\n"
                           "void G() { fs::DeleteFile(gnre::ArquivoLote(k)); }\n"
                           "void H() { fs::DeleteFile(n::ArquivoLote(k)); fs::DeleteFile(ArquivoLote(k)); }"))},
        kDonos);
    ASSERT_EQ(nomes.size(), 2);
    EXPECT_EQ(nomes.first().funcao, QStringLiteral("H"));
    EXPECT_EQ(nomes.last().funcao, QStringLiteral("H"));
}

TEST(PortaDoRetorno, OnlyTheOwnersListReadOrRemoveInTheMonitorsFolders)
{
    const QList<Fonte> fontes = Fontes();
    EXPECT_GT(fontes.size(), 100);
    QStringList fora;
    QSet<const Permitido*> usados;
    for (const Achado& a : Varre(fontes, kDonos)) {
        auto cobre = [&](const Permitido& p) {
            const bool sim =
                a.arquivo == QLatin1String(p.arquivo) && (*p.funcao == 0 || a.funcao == QLatin1String(p.funcao)) &&
                (*p.argumento == 0 || QRegularExpression(QString::fromUtf8(p.argumento)).match(a.argumento).hasMatch());
            if (sim)
                usados.insert(&p);
            return sim;
        };
        const bool permitido = std::any_of(std::begin(kPermitidos), std::end(kPermitidos), cobre) ||
                               std::any_of(std::begin(kASanar), std::end(kASanar), cobre);
        if (!permitido)
            fora << QStringLiteral("%1:%2: %3 (%4)").arg(a.arquivo).arg(a.linha).arg(a.texto, a.funcao);
    }
    EXPECT_TRUE(fora.isEmpty()) << fora.size() << "\n" << fora.join(u'\n').toStdString();
    // An entry that covers nothing any more is a door left open for the next road: it goes.
    QStringList sobram;
    for (const Permitido& p : kPermitidos)
        if (!usados.contains(&p))
            sobram << QStringLiteral("%1 %2").arg(QLatin1String(p.arquivo), QLatin1String(p.funcao));
    for (const Permitido& p : kASanar)
        if (!usados.contains(&p))
            sobram << QStringLiteral("%1 %2").arg(QLatin1String(p.arquivo), QLatin1String(p.funcao));
    EXPECT_TRUE(sobram.isEmpty()) << "no longer needed:\n" << sobram.join(u'\n').toStdString();
}

}  // namespace porta
