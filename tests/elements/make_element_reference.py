#!/usr/bin/python3
# Reference values for the element readers, from python3-sgp4 (Debian), and the same
# sets written as OMM XML in the element service's layout. Run from the top folder:
#   tests/elements/make_element_reference.py tests/data/satellites_979.txt \
#       tests/data/satellites_979_ref.tsv tests/data/satellites_979.xml
# The TSV has one row per set, in file order: the name line as written, then the values
# python3-sgp4 parses from lines 1 and 2 (two-digit epoch year, epoch day, BSTAR, then
# the OMM mean elements in degrees and revolutions per day, and the two mean-motion
# derivatives as the element lines write them).
import sys
from xml.sax.saxutils import escape

from sgp4.api import Satrec
from sgp4.exporter import export_omm

src, ref_path, xml_path = sys.argv[1:4]
with open(src) as f:
    lines = f.read().splitlines()

sets = [(lines[i], lines[i + 1], lines[i + 2]) for i in range(0, len(lines) - 2, 3)]

META = ['OBJECT_NAME', 'OBJECT_ID', 'CENTER_NAME', 'REF_FRAME', 'TIME_SYSTEM', 'MEAN_ELEMENT_THEORY']
MEAN = ['EPOCH', 'MEAN_MOTION', 'ECCENTRICITY', 'INCLINATION', 'RA_OF_ASC_NODE', 'ARG_OF_PERICENTER',
        'MEAN_ANOMALY']
TLEP = ['EPHEMERIS_TYPE', 'CLASSIFICATION_TYPE', 'NORAD_CAT_ID', 'ELEMENT_SET_NO', 'REV_AT_EPOCH', 'BSTAR',
        'MEAN_MOTION_DOT', 'MEAN_MOTION_DDOT']


def block(tag, fields, omm):
    return '<%s>%s</%s>' % (tag, ''.join('<%s>%s</%s>' % (k, escape(str(omm[k])), k) for k in fields), tag)


with open(ref_path, 'w') as ref, open(xml_path, 'w') as xml:
    ref.write('#name\tepochyr\tepochdays\tbstar\tincl\traan\tecc\targp\tmean_anom\tmean_motion\tndot\tnddot\n')
    xml.write('<?xml version="1.0" encoding="UTF-8"?>\n')
    xml.write('<ndm xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
              'xsi:noNamespaceSchemaLocation="https://sanaregistry.org/r/ndmxml_unqualified/'
              'ndmxml-2.0.0-master-2.0.xsd">\n')
    for name, l1, l2 in sets:
        sat = Satrec.twoline2rv(l1, l2)
        omm = export_omm(sat, name)
        row = [name, sat.epochyr, repr(sat.epochdays), repr(sat.bstar)]
        row += [repr(omm[k]) for k in ('INCLINATION', 'RA_OF_ASC_NODE', 'ECCENTRICITY', 'ARG_OF_PERICENTER',
                                       'MEAN_ANOMALY', 'MEAN_MOTION', 'MEAN_MOTION_DOT', 'MEAN_MOTION_DDOT')]
        ref.write('\t'.join(str(v) for v in row) + '\n')
        xml.write('<omm id="CCSDS_OMM_VERS" version="2.0"><header><CREATION_DATE/><ORIGINATOR/></header>'
                  '<body><segment>%s<data>%s%s</data></segment></body></omm>\n'
                  % (block('metadata', META, omm), block('meanElements', MEAN, omm), block('tleParameters', TLEP, omm)))
    xml.write('</ndm>\n')
print('%d sets' % len(sets))
