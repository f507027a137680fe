#include "nfe/porta_pacote.h"

#include "invoice/controle_dados.h"
#include "nfe/esquema_pedido.h"
#include "platform/db.h"
#include "platform/db_cursor.h"
#include "platform/schema.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xsd.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QFile>
#include <QHash>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pacote {

namespace {

// An element's child by its local name, whatever prefix a signer gave it.
arvore::No Filho(const arvore::No& pai, const char* nome)
{
    for (arvore::No n = pai.primeiro(); n; n = n.proximo())
        if (std::strcmp(n.nome(), nome) == 0)
            return n;
    return {};
}

arvore::No Caminho(arvore::No no, std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes)
        no = Filho(no, n);
    return no;
}

QString Texto(const arvore::No& pai, const char* nome) { return Filho(pai, nome).texto().trimmed(); }

// The issuer as an element names it: its CNPJ, or a CPF issuer's.
QString Autor(const arvore::No& no)
{
    const QString cnpj = Texto(no, "CNPJ");
    return cnpj.isEmpty() ? Texto(no, "CPF") : cnpj;
}

QString NomeAmbiente(const QString& tpAmb)
{
    return tpAmb == QLatin1String("1")   ? QStringLiteral("produção")
           : tpAmb == QLatin1String("2") ? QStringLiteral("homologação")
                                         : QStringLiteral("\"%1\"").arg(tpAmb);
}

// The kinds of file a package carries, by their root.
struct Forma {
    const char* raiz;
    const char* assinado;   // the element as asked (the document, the event)
    const char* info;       // its information group
    const char* resposta;   // the authority's answer beside it
    const char* respostaInfo;
    const char* chave;      // the key's element
    const char* prefixoId;  // a document's Id: this + its key ("" for an event)
};
constexpr Forma kFormas[] = {
    {"nfeProc", "NFe", "infNFe", "protNFe", "infProt", "chNFe", "NFe"},
    {"cteProc", "CTe", "infCte", "protCTe", "infProt", "chCTe", "CTe"},
    {"mdfeProc", "MDFe", "infMDFe", "protMDFe", "infProt", "chMDFe", "MDFe"},
    {"procEventoNFe", "evento", "infEvento", "retEvento", "infEvento", "chNFe", ""},
    {"procEventoCTe", "eventoCTe", "infEvento", "retEventoCTe", "infEvento", "chCTe", ""},
    {"procEventoMDFe", "eventoMDFe", "infEvento", "retEventoMDFe", "infEvento", "chMDFe", ""},
};

bool SoDigitos(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

Emitente EmitenteDaEmpresa(db::Database& dados)
{
    Emitente e;
    e.cnpj = text::DocumentoSemMascara(dados.Scalar(QStringLiteral("select cpf from empresa limit 1")).toString());
    e.tpAmb = Var.Ambiente.trimmed().left(1);
    if (e.tpAmb.isEmpty() && !Var.PastaDados.isEmpty())
        if (const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini")))
            e.tpAmb = linha->trimmed().left(1);
    return e;
}

Emitente EmitenteAtual()
{
    // Without its register the company is no one's: every file is refused, named with why.
    try {
        if (const db::DatabasePtr dados = saida::BancoDados())
            return EmitenteDaEmpresa(*dados);
    } catch (const db::DbError&) {
    }
    return {};
}

Emitente EmitenteDoTransporte()
{
    Emitente e = EmitenteAtual();
    e.tpAmb = Var.Ambiente.trimmed().left(1);
    return e;
}

QString RecusaNaSaida(const QByteArray& xml, const QString& nome, const Emitente& e)
{
    if (e.cnpj.isEmpty())
        return QStringLiteral("os dados da empresa emitente não estão cadastrados");
    if (QByteArrayView(xml).trimmed().isEmpty())
        return QStringLiteral("não é um XML legível");
    // One reading serves the key's, the company's and the environment's look and the schema's
    // check: at a month's tens of thousands of files the reading is a good part of the cost.
    const xsd::Documento d(xml);
    if (!d.lido())
        return QStringLiteral("não é um XML legível");
    const arvore::No raiz = d.Raiz();
    const QString nomeRaiz = QString::fromUtf8(raiz.nome());
    const Forma* forma = nullptr;
    for (const Forma& f : kFormas)
        if (nomeRaiz == QLatin1String(f.raiz))
            forma = &f;
    if (!forma)
        return QStringLiteral("<%1> não é um documento autorizado nem um evento registrado").arg(nomeRaiz);
    const bool evento = *forma->prefixoId == '\0';
    const arvore::No info = Caminho(raiz, {forma->assinado, forma->info});
    const arvore::No resposta = Caminho(raiz, {forma->resposta, forma->respostaInfo});
    if (info.nulo() || resposta.nulo())
        return QStringLiteral("<%1> sem o %2 e a resposta da SEFAZ a ele")
            .arg(nomeRaiz, evento ? QStringLiteral("evento") : QStringLiteral("documento"));

    // Its key: as its name, its content and the authority's answer carry it.
    QString chave;
    if (evento) {
        chave = Texto(info, forma->chave);
    } else {
        const QString id = info.atributo("Id").value_or(QString()).trimmed();
        if (id.startsWith(QLatin1String(forma->prefixoId)))
            chave = id.mid(qsizetype(qstrlen(forma->prefixoId)));
    }
    if (chave.size() != 44 || !SoDigitos(chave))
        return QStringLiteral("não traz uma chave de acesso válida");
    if (const QString doNome = nome.left(44); doNome.size() == 44 && SoDigitos(doNome) && doNome != chave)
        return QStringLiteral("traz a chave %1, não a do seu nome").arg(chave);
    if (const QString daResposta = Texto(resposta, forma->chave); !daResposta.isEmpty() && daResposta != chave)
        return QStringLiteral("a resposta da SEFAZ é da chave %1, não da chave %2").arg(daResposta, chave);

    // The company's: in the key and as its issuer.
    const QString cnpj = e.cnpj.rightJustified(14, u'0');
    const QString autor = evento ? Autor(info) : Autor(Filho(info, "emit"));
    if (chave.mid(6, 14) != cnpj || autor.rightJustified(14, u'0') != cnpj)
        return QStringLiteral("é de outro emitente (CNPJ/CPF %1), não da empresa (%2)")
            .arg(autor.isEmpty() ? chave.mid(6, 14) : autor, e.cnpj);

    // Of the company's environment, the request's and the answer's alike.
    const QString ambiente = evento ? Texto(info, "tpAmb") : Texto(Filho(info, "ide"), "tpAmb");
    const QString ambienteResposta = Texto(resposta, "tpAmb");
    if (ambiente != ambienteResposta)
        return QStringLiteral("o %1 é do ambiente de %2 e a resposta da SEFAZ do de %3")
            .arg(evento ? QStringLiteral("evento") : QStringLiteral("documento"), NomeAmbiente(ambiente),
                 NomeAmbiente(ambienteResposta));
    if (!e.tpAmb.isEmpty() && ambiente != e.tpAmb)
        return QStringLiteral("é do ambiente de %1 e a empresa emite em %2").arg(NomeAmbiente(ambiente), NomeAmbiente(e.tpAmb));

    if (const QString esquema = nfe::RecusaEsquemaArquivo(d); !esquema.isEmpty())
        return QStringLiteral("não passa no esquema da SEFAZ (%1)").arg(esquema);
    return {};
}

namespace {

// The file as it lies (a path as listed, already resolved), read whole into this thread's buffer,
// which each next file of the thread reuses: a month is tens of thousands of small files read on
// several threads at once, and a buffer of the file's size allocated and given back for each
// cost the threads more in the allocator than the reading. With it, what makes it this file and
// no other: its size, write time and inode as the open file has them, and its content's digest.
struct Identidade {
    qint64 tamanho = 0;
    qint64 escrita = 0;  // ns
    qint64 inode = 0;
    QByteArray sha1;
    bool operator==(const Identidade&) const = default;
};
struct Lido {
    const QByteArray& bytes;  // the thread's buffer: valid until the thread's next reading
    Identidade id;
};
std::optional<Lido> LeInteiro(const QString& caminho)
{
    thread_local QByteArray buffer;
    // Opened without waiting: only a plain file is read (a pipe under the name would hold the
    // thread).
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto fecha = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Lido lido{buffer, {}};
    lido.id.tamanho = qint64(st.st_size);
    lido.id.escrita = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    lido.id.inode = qint64(st.st_ino);
    // One byte past the size: a file that grew while read is not the file stat named.
    buffer.resize(qsizetype(lido.id.tamanho) + 1);
    qint64 n = 0;
    for (;;) {
        const ssize_t r = ::read(fd, buffer.data() + n, size_t(buffer.size() - n));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return std::nullopt;
        if (r == 0)
            break;
        n += r;
        if (n > lido.id.tamanho)
            return std::nullopt;
    }
    if (n != lido.id.tamanho)
        return std::nullopt;
    buffer.resize(qsizetype(n));
    // A file rewritten in place keeps its size, write time (a share's whole seconds, a time put
    // back) and inode: only its content tells it apart, so every verdict is given to a digest.
    lido.id.sha1 = QCryptographicHash::hash(buffer, QCryptographicHash::Sha1);
    return lido;
}

// A verdict stands only for the very file it was given: the same path, size, write time, inode
// and content (its SHA-1, cheap beside the schema). A file changed, replaced or written again
// under the name is checked again.
struct Veredito {
    Identidade id;
    QString motivo;
};

// The exit's verdicts for this process, per file and company: a month's package is clicked again
// and again over the same tens of thousands of files, and the check is by far the dearest part of
// a file's way out.
struct Vereditos {
    std::mutex m;
    QHash<QString, Veredito> porArquivo;  // path + company + environment
};
Vereditos& VereditosDoProcesso()
{
    static Vereditos v;
    return v;
}
QString ChaveVeredito(const QString& caminho, const Emitente& e)
{
    return caminho + QChar(u'\n') + e.cnpj + QChar(u'\n') + e.tpAmb;
}

// The verdicts are kept in the data folder's database too (pacote_vereditos), so that a new start
// of the program, or another workstation, does not check the month again. A verdict kept there
// stands for the check that gave it: the program's rules of the exit and the schemas it ships.
// Raise kRegrasDaSaida when RecusaNaSaida comes to judge otherwise; the schemas are their own
// digest.
constexpr int kRegrasDaSaida = 1;
qint64 VersaoDaConferencia()
{
    static const qint64 versao = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(QByteArray::number(kRegrasDaSaida));
        QStringList esquemas;
        for (QDirIterator it(QStringLiteral(":/xsd"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            esquemas << it.next();
        esquemas.sort();
        for (const QString& esquema : std::as_const(esquemas)) {
            QFile f(esquema);
            h.addData(esquema.toUtf8());
            if (f.open(QIODevice::ReadOnly))
                h.addData(f.readAll());
        }
        const QByteArray d = h.result();
        qint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | qint64(quint8(d.at(i)));
        return v;
    }();
    return versao;
}

// A kept verdict not used for this long is dropped (the file, if packed again, is checked again):
// the table holds the months still being packed, not every file of every year. One in use has its
// day renewed when older than kRenova.
constexpr int kDiasGuardado = 180;
constexpr int kRenova = 30;

// A path as the caller gave it: its folder (as written, with its last separator) and its name.
std::pair<QString, QString> PastaENome(const QString& caminho)
{
    const qsizetype corte = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\')) + 1;
    return {caminho.left(corte), caminho.mid(corte)};
}

void GaranteTabelaVereditos(db::Database& banco)
{
    static const QStringList tabela = {
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE TABLE pacote_vereditos")),
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE UNIQUE INDEX pacote_vereditos_arquivo")),
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE INDEX pacote_vereditos_dado"))};
    banco.EnsureSchema(QStringLiteral("select pasta, nome, cnpj, tpamb, versao, tamanho, escrita, inode, sha1, motivo, "
                                      "dado from pacote_vereditos where 0 = 1"),
                       tabela);
}

struct Guardado {
    Veredito v;
    QString dado;
};
using GuardadosDaPasta = QHash<QString, Guardado>;  // by file name

// The verdicts the table keeps for the files of these folders, for this company and check.
QHash<QString, GuardadosDaPasta> LeGuardados(db::Database& banco, const QStringList& pastas, const Emitente& e)
{
    QHash<QString, GuardadosDaPasta> out;
    const qint64 versao = VersaoDaConferencia();
    for (const QString& pasta : pastas) {
        GuardadosDaPasta& daPasta = out[pasta];
        db::Cursor c = db::OpenCursor(banco,
                                      QStringLiteral("select nome, versao, tamanho, escrita, inode, sha1, motivo, dado "
                                                     "from pacote_vereditos where pasta = ? and cnpj = ? and tpamb = ?"),
                                      {pasta, e.cnpj, e.tpAmb});
        while (c.Next()) {
            if (c.toLongLong(1) != versao)
                continue;
            Guardado g;
            g.v.id.tamanho = c.toLongLong(2);
            g.v.id.escrita = c.toLongLong(3);
            g.v.id.inode = c.toLongLong(4);
            g.v.id.sha1 = c.value(5).toByteArray();
            g.v.motivo = c.toString(6);
            g.dado = c.toString(7);
            daPasta.insert(c.toString(0), g);
        }
    }
    return out;
}

// A verdict to keep: the file's place in the list and what was concluded of it.
struct Novo {
    qsizetype indice = 0;
    Veredito v;
};

void GuardaVereditos(const db::DatabasePtr& banco, const QStringList& arquivos, const std::vector<Novo>& novos,
                     const Emitente& e)
{
    const qint64 versao = VersaoDaConferencia();
    const QDate hoje = QDate::currentDate();
    const QString dado = db::DateIso(hoje);
    db::Repete(banco, [&] {
        db::Transaction t(banco);
        banco->Execute(QStringLiteral("delete from pacote_vereditos where dado < ?"), {db::DateIso(hoje.addDays(-kDiasGuardado))});
        for (const Novo& n : novos) {
            const auto [pasta, nome] = PastaENome(arquivos.at(n.indice));
            banco->Execute(QStringLiteral("insert or replace into pacote_vereditos (pasta, nome, cnpj, tpamb, versao, "
                                          "tamanho, escrita, inode, sha1, motivo, dado) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {pasta, nome, e.cnpj, e.tpAmb, versao, n.v.id.tamanho, n.v.id.escrita, n.v.id.inode,
                            n.v.id.sha1, n.v.motivo, dado});
        }
        t.Commit();
    });
}

}  // namespace

namespace {
std::function<void(const QStringList&)>& GanchoAposConferir()
{
    static std::function<void(const QStringList&)> gancho;
    return gancho;
}
}  // namespace

void SetAposConferirTestHook(std::function<void(const QStringList& arquivos)> gancho)
{
    GanchoAposConferir() = std::move(gancho);
}

void EsqueceVereditosDoProcesso()
{
    Vereditos& v = VereditosDoProcesso();
    std::lock_guard trava(v.m);
    v.porArquivo.clear();
}

QList<Recusado> ConfereNaSaida(const QStringList& arquivos, const Emitente& e, Contagem* contagem,
                               QList<QByteArray>* conferidos)
{
    const qsizetype n = arquivos.size();
    std::vector<QString> motivos(static_cast<size_t>(n));
    std::vector<QByteArray> digestos(static_cast<size_t>(n));
    enum class De : quint8 { Conferido, Memoria, Tabela, Ilegivel };
    std::vector<De> de(size_t(n), De::Conferido);

    // The table of the data folder's database, unless the company is no one's (nothing is checked)
    // or a transaction of this thread holds the file (the check's own connection would wait on it).
    QString banco;
    if (!e.cnpj.isEmpty() && n > 0) {
        try {
            if (const db::DatabasePtr dados = saida::BancoDados(); dados && !dados->InTransaction())
                banco = dados->path();
        } catch (const db::DbError&) {
        }
    }

    fs::RunStepping([&] {
        // Each verdict the process holds answers for its file at once; the table's are read for the
        // folders of the files it holds none of.
        db::DatabasePtr conexao;
        QHash<QString, GuardadosDaPasta> guardados;
        if (!banco.isEmpty()) {
            QStringList pastas;
            {
                QSet<QString> vistas;
                Vereditos& v = VereditosDoProcesso();
                std::lock_guard trava(v.m);
                for (const QString& caminho : arquivos) {
                    if (v.porArquivo.contains(ChaveVeredito(caminho, e)))
                        continue;
                    const QString pasta = PastaENome(caminho).first;
                    if (!vistas.contains(pasta)) {
                        vistas.insert(pasta);
                        pastas << pasta;
                    }
                }
            }
            // A table that cannot be read or kept costs the check of every file, never a verdict.
            try {
                conexao = db::OpenDatabase(banco);
                GaranteTabelaVereditos(*conexao);
                guardados = LeGuardados(*conexao, pastas, e);
            } catch (const db::DbError&) {
                conexao.reset();
                guardados.clear();
            }
        }

        std::mutex travaNovos;
        std::vector<Novo> novos;
        const QString hojeRenova = db::DateIso(QDate::currentDate().addDays(-kRenova));
        auto confereUm = [&](qsizetype i) {
            const QString& caminho = arquivos.at(i);
            const auto lido = LeInteiro(caminho);
            if (!lido) {
                de[size_t(i)] = De::Ilegivel;
                motivos[size_t(i)] = QStringLiteral("não pôde ser lido");
                return;
            }
            digestos[size_t(i)] = lido->id.sha1;
            const QString chave = ChaveVeredito(caminho, e);
            Vereditos& v = VereditosDoProcesso();
            {
                std::lock_guard trava(v.m);
                const auto it = v.porArquivo.constFind(chave);
                if (it != v.porArquivo.cend() && it->id == lido->id) {
                    de[size_t(i)] = De::Memoria;
                    motivos[size_t(i)] = it->motivo;
                    return;
                }
            }
            Veredito veredito{lido->id, {}};
            bool guarda = true;
            const auto [pasta, nome] = PastaENome(caminho);
            const auto daPasta = guardados.constFind(pasta);
            const auto g = daPasta == guardados.cend() ? GuardadosDaPasta::const_iterator() : daPasta->constFind(nome);
            if (daPasta != guardados.cend() && g != daPasta->cend() && g->v.id == lido->id) {
                de[size_t(i)] = De::Tabela;
                veredito.motivo = g->v.motivo;
                guarda = g->dado < hojeRenova;
            } else {
                veredito.motivo = RecusaNaSaida(lido->bytes, nome, e);
            }
            motivos[size_t(i)] = veredito.motivo;
            if (guarda && conexao) {
                std::lock_guard trava(travaNovos);
                novos.push_back({i, veredito});
            }
            std::lock_guard trava(v.m);
            v.porArquivo.insert(chave, std::move(veredito));
        };

        // A month is tens of thousands of files: read and checked on the processor's cores but one,
        // which the window's thread keeps to step the clerk's line meanwhile.
        std::atomic<qsizetype> proximo{0};
        auto trabalha = [&] {
            for (qsizetype i = proximo++; i < n; i = proximo++)
                confereUm(i);
        };
        const unsigned nucleos = std::max(std::thread::hardware_concurrency(), 2u);
        const qsizetype ajudantes = std::min<qsizetype>(qsizetype(nucleos) - 2, n / 64);
        std::vector<std::thread> fios;
        for (qsizetype i = 0; i < ajudantes; ++i)
            fios.emplace_back(trabalha);
        trabalha();
        for (std::thread& t : fios)
            t.join();

        if (conexao && !novos.empty()) {
            std::sort(novos.begin(), novos.end(), [](const Novo& a, const Novo& b) { return a.indice < b.indice; });
            try {
                GuardaVereditos(conexao, arquivos, novos, e);
            } catch (const db::DbError&) {
                // Not kept: the next start checks those files again.
            }
        }
    });

    if (contagem) {
        *contagem = {};
        for (const De d : de)
            ++(d == De::Memoria ? contagem->daMemoria : d == De::Tabela ? contagem->daTabela : contagem->conferidos);
    }
    QList<Recusado> out;
    for (qsizetype i = 0; i < n; ++i)
        if (!motivos[size_t(i)].isEmpty())
            out.append({arquivos.at(i), motivos[size_t(i)]});
    if (const auto& gancho = GanchoAposConferir())
        gancho(arquivos);
    if (conferidos) {
        conferidos->clear();
        conferidos->reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            conferidos->append(motivos[size_t(i)].isEmpty() ? digestos[size_t(i)] : QByteArray());
    }
    return out;
}

QList<Recusado> ConfereCopias(const QList<fs::FileCopy>& copias, const QList<QByteArray>& conferido,
                              QList<bool>& copiado)
{
    QList<Recusado> out;
    for (qsizetype i = 0; i < copias.size() && i < copiado.size(); ++i) {
        if (!copiado[i])
            continue;
        fs::ProgressStep();
        // The target as the copy named it, or as it landed under another spelling of the name.
        QString alvo = copias[i].target;
        if (alvo.endsWith(u'/'))
            alvo = fs::Join(alvo, QFileInfo(fs::FromWindowsPath(copias[i].source)).fileName());
        const auto digesto = [](const QString& caminho) {
            const std::optional<Lido> lido = LeInteiro(caminho);
            return lido ? lido->id.sha1 : QByteArray();
        };
        QByteArray copiada = digesto(alvo);
        if (copiada.isEmpty())
            copiada = digesto(alvo = fs::Resolve(alvo));
        // No digest checked (a source the exit never saw) is no content checked either.
        const QByteArray esperado = i < conferido.size() ? conferido[i] : QByteArray();
        if (!esperado.isEmpty() && copiada == esperado)
            continue;
        if (fs::FileExists(alvo))
            fs::DeleteFile(alvo);
        copiado[i] = false;
        out.append({copias[i].source, QString::fromUtf16(kAlteradoDepoisDeConferido)});
    }
    return out;
}

QStringList ArquivosRecusados(const QList<Recusado>& recusados)
{
    QStringList out;
    for (const Recusado& r : recusados)
        out << r.arquivo;
    return out;
}

namespace {

// A notice's head line, then each file by name with why, the first few of them.
QString ListaDoAviso(const QString& cabecalho, const QList<Recusado>& arquivos)
{
    QStringList linhas{cabecalho};
    constexpr int kMostrados = 20;
    for (int i = 0; i < arquivos.size() && i < kMostrados; ++i)
        linhas << QFileInfo(fs::FromWindowsPath(arquivos.at(i).arquivo)).fileName() + QStringLiteral(": ") +
                      arquivos.at(i).motivo;
    if (arquivos.size() > kMostrados)
        linhas << QStringLiteral("... e mais %1.").arg(arquivos.size() - kMostrados);
    return linhas.join(QStringLiteral("\r\n"));
}

}  // namespace

QString AvisoRecusados(const QString& documento, const QString& mesAno, const QList<Recusado>& recusados)
{
    if (recusados.isEmpty())
        return {};
    return ListaDoAviso(QStringLiteral("Atenção! %1 arquivo(s) XML de %2 de %3 recusado(s) na conferência e fora do "
                                       "pacote: não são um documento ou evento válido da empresa, no seu ambiente, "
                                       "pelo esquema da SEFAZ. Verifique-os antes de enviá-los:")
                            .arg(recusados.size())
                            .arg(documento, mesAno),
                        recusados);
}

QString AvisoAlterados(const QString& documento, const QString& mesAno, const QList<Recusado>& alterados)
{
    if (alterados.isEmpty())
        return {};
    return ListaDoAviso(QStringLiteral("Atenção! %1 arquivo(s) XML de %2 de %3 alterado(s) depois de conferido(s) e "
                                       "fora do pacote: o conteúdo a copiar não é o que foi conferido. Verifique-os e "
                                       "gere o pacote novamente:")
                            .arg(alterados.size())
                            .arg(documento, mesAno),
                        alterados);
}

}  // namespace pacote

namespace pacote {

QString AvisoDoPacote(const QString& documento, const QString& mesAno, const QList<Autorizado>& fora,
                      const QList<Recusado>& recusados, const QList<Recusado>& alterados)
{
    QStringList partes;
    for (const QString& p : {AvisoForaDoPacote(documento, mesAno, fora), AvisoRecusados(documento, mesAno, recusados),
                             AvisoAlterados(documento, mesAno, alterados)})
        if (!p.isEmpty())
            partes << p;
    return partes.join(QStringLiteral("\r\n"));
}

}  // namespace pacote
