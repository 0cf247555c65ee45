"""Checks the picture the SDK example saved: the background, the sprite sheet's green frame where
its action left it (moved and grown to twice its size), nothing of the sheet's other frame, and
the label's light text across the top."""
import sys

from PIL import Image

BACKGROUND = (20, 30, 60)
GEM = (0, 200, 80)


def near(actual, expected, tolerance=3):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def main(path):
    image = Image.open(path).convert("RGB")
    width, height = image.size
    faults = []
    if (width, height) != (320, 480):
        faults.append(f"picture is {width} x {height}, not 320 x 480")
        return faults

    def at(x, y):  # scene points: origin at the bottom left
        return image.getpixel((x, height - 1 - y))

    def expect(x, y, colour, what):
        if not near(at(x, y), colour):
            faults.append(f"({x}, {y}) is {at(x, y)}, expected {what} {colour}")

    for x, y in [(2, 2), (317, 2), (2, 477), (317, 477), (160, 100)]:
        expect(x, y, BACKGROUND, "background")
    # The sprite ends at (240, 200), 64 x 64 points after scaling 32 x 32 by two.
    for x, y in [(240, 200), (210, 170), (269, 229), (210, 229), (269, 170)]:
        expect(x, y, GEM, "the sheet's gem frame")
    for x, y in [(205, 200), (275, 200), (240, 165), (240, 235)]:
        expect(x, y, BACKGROUND, "background just outside the grown sprite")
    # Where it started, nothing is left.
    expect(80, 200, BACKGROUND, "background where the sprite started")
    # The sheet's other frame (yellow with an orange border) shows nowhere.
    pixels = list(image.getdata())
    yellow = sum(1 for r, g, b in pixels if r > 200 and g > 100 and b < 60)
    if yellow:
        faults.append(f"{yellow} pixels of the sheet's other frame")
    # The label: light text centred around y = 400, on both sides of the middle.
    light_left = light_right = 0
    for y in range(380, 421):
        for x in range(320):
            r, g, b = at(x, y)
            if min(r, g, b) > 200:
                if x < 160:
                    light_left += 1
                else:
                    light_right += 1
    if light_left < 100 or light_right < 100:
        faults.append(f"label text: {light_left} light pixels left of the middle, {light_right} right")
    for y in list(range(340, 370)) + list(range(430, 470)):
        if any(min(at(x, y)) > 200 for x in range(320)):
            faults.append(f"light pixels at row {y}, away from the label")
            break
    return faults


if __name__ == "__main__":
    problems = main(sys.argv[1])
    for line in problems:
        print(f"{sys.argv[1]}: {line}")
    sys.exit(1 if problems else 0)
