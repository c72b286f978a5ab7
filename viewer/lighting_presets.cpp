// The lighting presets F3..F8. Each light call is handed one element of light_values and reads
// four colour components from there on; what lies after the fourth element is zero.
#include <GL/gl.h>

#include "viewer/Form1.h"

namespace {

// The four colour components go into one element, one after the other: only the last stands.
void store(float& element, float red, float green, float blue, float alpha) {
    // Each assignment overwrites the last, so the element ends up holding alpha alone.
    element = red;
    element = green;
    element = blue;
    element = alpha;
}

void set_elements(float (&light_values)[Form1::kLightValuesBlock], float e0, float e1, float e2,
                  float e3) {
    light_values[0] = e0;
    light_values[1] = e1;
    light_values[2] = e2;
    light_values[3] = e3;
}

void lights_on() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

}  // namespace

// Switches lighting off. Each light call reads elements 3..6; element 3 holds the stored alpha 0
// and the rest are zero, so ambient, diffuse and specular all become (0, 0, 0, 0).
void Form1::preset_F3(float (&light_values)[kLightValuesBlock]) {
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    store(light_values[3], 10, 10, 10, 0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[3]);
    store(light_values[3], 1, 1, 1, 0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[3]);
    store(light_values[3], 1, 1, 1, 0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[3]);
    otoc();
    Pohled();
}

void Form1::preset_F4(float (&light_values)[kLightValuesBlock]) {
    lights_on();
    // Only element 1 changes. The call reads elements 0..3, so the ambient light is (element 0,
    // 11, element 2, element 3), and diffuse and specular follow with 100 and 0 in that slot.
    store(light_values[1], 11, 11, 11, 11);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[0]);
    store(light_values[1], 100, 100, 100, 100);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[0]);
    store(light_values[1], 0, 0, 0, 0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[0]);
    otoc();
    Pohled();
}

void Form1::preset_F5(float (&light_values)[kLightValuesBlock]) {
    lights_on();
    // Only element 0 changes. Its red component becomes 11, then 100, then 0, while green, blue
    // and alpha come from elements 1..3 as they stand.
    store(light_values[0], 11, 11, 11, 11);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[0]);
    store(light_values[0], 100, 100, 100, 100);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[0]);
    store(light_values[0], 0, 0, 0, 0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[0]);
    otoc();
    Pohled();
}

void Form1::preset_F6(float (&light_values)[kLightValuesBlock]) {
    lights_on();
    // Ambient is (0, 0, 25, 5). Storing into element 2 then gives diffuse (0, 0, 100, 5) and
    // specular (0, 0, 0, 5).
    set_elements(light_values, 0, 0, 25, 5);
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[0]);
    store(light_values[2], 100, 100, 100, 100);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[0]);
    store(light_values[2], 0, 0, 0, 0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[0]);
    otoc();
    Pohled();
}

void Form1::preset_F7(float (&light_values)[kLightValuesBlock]) {
    lights_on();
    set_elements(light_values, 25, 52, 55, 255);
    // The call reads elements 2..5. Ambient becomes (55, 255, 0, 0), and diffuse and specular
    // become (1000, 1000, 0, 0).
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[2]);
    set_elements(light_values, 1000, 1000, 1000, 1000);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[2]);
    set_elements(light_values, 1000, 1000, 1000, 1000);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[2]);
    otoc();
    Pohled();
}

void Form1::preset_F8(float (&light_values)[kLightValuesBlock]) {
    lights_on();
    store(light_values[2], 0.8f, 0.8f, 0.8f, 0.8f);
    // Ambient and diffuse read elements 3..6, that is element 3 followed by three zeros. Specular
    // reads element 2 too: (0.8, element 3, 0, 0).
    glLightfv(GL_LIGHT0, GL_AMBIENT, &light_values[3]);
    store(light_values[2], 0.8f, 0.8f, 0.8f, 0.8f);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, &light_values[3]);
    store(light_values[2], 0.8f, 0.8f, 0.8f, 0.8f);
    glLightfv(GL_LIGHT0, GL_SPECULAR, &light_values[2]);
    set_elements(light_values, 0, 1, 2, 3);
    // The material ambient reads elements 2..5, giving (2, 3, 0, 0).
    glMaterialfv(GL_FRONT, GL_AMBIENT, &light_values[2]);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    const GLfloat shininess = 128;
    // 128 is the largest shininess OpenGL accepts.
    glMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    glEnable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT, GL_FILL);
    glShadeModel(GL_FLAT);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glLineWidth(0.5f);
    otoc();
    Pohled();
}
