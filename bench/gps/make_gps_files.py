#!/usr/bin/env python3
"""Writes the benchmark inputs: an hour-long 10 Hz camera NMEA log and a GPX
file of many track points. Usage: make_gps_files.py <folder> [sets] [points]"""
import math
import sys
from functools import reduce


def cs(body):
    return '$%s*%02X\r\n' % (body, reduce(lambda a, c: a ^ ord(c), body, 0))


def nmea_pos(lat, lon):
    la, lo = abs(lat), abs(lon)
    return '%02d%07.4f,%s,%03d%07.4f,%s' % (int(la), (la - int(la)) * 60, 'N' if lat >= 0 else 'S',
                                           int(lo), (lo - int(lo)) * 60, 'E' if lon >= 0 else 'W')


def main():
    folder = sys.argv[1]
    sets = int(sys.argv[2]) if len(sys.argv) > 2 else 36000
    points = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    with open(folder + '/drive.nmea', 'w', newline='') as f:
        for i in range(sets):
            t = i / 10.0
            hh, mm, ss = 10 + int(t // 3600), int(t % 3600 // 60), t % 60
            stamp = '%02d%02d%05.2f' % (hh, mm, ss)
            pos = nmea_pos(47.0 + i * 2e-6, 8.0 + math.sin(i / 900.0) * 0.01)
            f.write(cs('GPRMC,%s,A,%s,024.3,087.5,230311,,,A' % (stamp, pos)))
            f.write(cs('GPVTG,087.5,T,,M,024.3,N,045.0,K,A'))
            f.write(cs('GPGGA,%s,%s,1,09,0.9,%.1f,M,47.0,M,,' % (stamp, pos, 400 + math.sin(i / 700.0) * 30)))
            f.write(cs('GPGSA,A,3,04,05,09,12,17,24,28,,,,,,1.8,0.9,1.5'))
            f.write(cs('GPGSV,3,1,11,04,40,083,46,05,17,308,41,09,07,344,39,12,22,228,45'))
            f.write(cs('GPGLL,%s,%s,A,A' % (pos, stamp)))
            f.write(cs('GPEMT,%d,100,%d,900,9000' % (i * 100, i * 900)))
    with open(folder + '/drive.gpx', 'w') as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="bench" '
                'xmlns="http://www.topografix.com/GPX/1/1">\n  <trk>\n    <name>drive</name>\n    <trkseg>\n')
        for i in range(points):
            t = i / 10.0
            f.write('      <trkpt lat="%.9f" lon="%.9f">\n' % (47.0 + i * 2e-6, 8.0 + math.sin(i / 900.0) * 0.01))
            f.write('        <ele>%.1f</ele>\n' % (400 + math.sin(i / 700.0) * 30))
            f.write('        <time>2011-03-23T%02d:%02d:%06.3fZ</time>\n' % (10 + int(t // 3600), int(t % 3600 // 60), t % 60))
            f.write('        <course>87.5</course>\n        <speed>12.5</speed>\n        <fix>3d</fix>\n'
                    '        <sat>9</sat>\n        <hdop>0.9</hdop>\n        <vdop>1.5</vdop>\n'
                    '        <pdop>1.8</pdop>\n      </trkpt>\n')
        f.write('    </trkseg>\n  </trk>\n</gpx>\n')


main()
