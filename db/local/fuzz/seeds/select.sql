select a.code_100 || '-' || nvl(b.opis, 'x'), rownum from tlvr.ka100x a, zentor.kb b
where a.id = b.id(+) and rownum <= 10 -- note
 order by 1