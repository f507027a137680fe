// The signing monitor's stand-in answers to the correction letter (K-NN-env-cce.xml), the
// number voiding (I-ped-inu.xml), the status query by key (K-ped-sit.xml, of an NF-e, a cargo
// manifest or a transport document) and the service status (S-ped-sta.txt). AtendeEventos registers the four answer
// writers on a stand-in and returns the answers they give, which the caller may change at any time.
// What the authority registered is kept (StandInUniNfe::BaseSefaz): the same letter or voiding
// sent again is answered as a duplicate (573; 563 with the earlier protocol), and an NF-e's status
// query lists the key's registered events.
#pragma once

#include "standin_uninfe.h"

#include <QString>
#include <memory>

namespace standin {

struct RespostaEvento {
    QString cStat;         // empty: the usual code (135, 102, 100, 107)
    QString xMotivo;       // empty: the usual text of the code
    bool erro = false;     // answer with the error file instead
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML;Arquivo nao assinado");
    bool responde = true;  // false: the request is taken and never answered
    bool registraSemResposta = false;  // with responde false: the authority registered it all the same
    int atraso = 0;        // seconds before the answer
    bool arquiva = true;   // file the accepted event or voiding in the authorised folder
    QString anoMes;        // month folder of the archive; empty: the event's own month
};

struct RespostasEventos {
    RespostaEvento cce;
    RespostaEvento inutilizacao;
    RespostaEvento situacao;
    RespostaEvento servico;
};

std::shared_ptr<RespostasEventos> AtendeEventos(StandInUniNfe& s);

}  // namespace standin
