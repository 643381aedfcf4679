"""A drawing as ezdxf writes it, for bench/dxf_scale.sh: lines, polylines, texts and circles
in turn on 8 layers, laid out on a grid.
    python3 bench/ezdxf_drawing.py <entities> <R12|R2000|R2018|...> <file>
"""
import sys

import ezdxf


def main():
    count, version, path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    doc = ezdxf.new(version)
    layers = [f"LAYER{k}" for k in range(8)]
    for k, name in enumerate(layers):
        doc.layers.add(name, color=k + 1)
    msp = doc.modelspace()
    for i in range(count):
        x = (i % 400) * 25.0 + 0.125 * (i % 7)
        y = (i // 400) * 25.0 + 0.375
        attribs = {"layer": layers[i % 8]}
        kind = i % 4
        if kind == 0:
            msp.add_line((x, y), (x + 24.5, y + 3.25), dxfattribs=attribs)
        elif kind == 1:
            points = [(x, y), (x + 10, y), (x + 10, y + 10), (x, y + 12)]
            if version == "R12":
                msp.add_polyline2d(points, close=i % 2 == 0, dxfattribs=attribs)
            else:
                msp.add_lwpolyline(points, close=i % 2 == 0, dxfattribs=attribs)
        elif kind == 2:
            msp.add_text(f"12-{i}", height=2.5, dxfattribs=attribs).set_placement((x, y))
        else:
            msp.add_circle((x, y), 0.5 + (i % 3), dxfattribs=attribs)
    doc.saveas(path)


if __name__ == "__main__":
    main()
