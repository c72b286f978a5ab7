// Orvanta panorama: a paved courtyard seen from its centre, 1.6 m above the paving.
// Rendered through the spherical camera straight into equirectangular projection
// (360 degrees across, 180 degrees from the bottom to the top). +Y is up.

#version 3.7;

#declare FontBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
#declare Seed = seed(1987);
#ifndef (Heading) #declare Heading = 75; #end

global_settings {
    assumed_gamma 1.0
    max_trace_level 6
    ambient_light rgb <1, 1, 1>
}

// Declare=LookDown=1 on the command line looks straight down instead, to check the label reads right.
#ifdef (LookDown)
camera { perspective location <0, 1.6, 0> look_at <0, 0, 0.001> angle 70 }
#else
camera {
    spherical
    angle 360, 180
    location <0, 1.6, 0>
    // The heading puts the picture's left and right edges on a quiet stretch of wall and sky.
    look_at <0, 1.6, 0> + <sin(radians(Heading)), 0, cos(radians(Heading))>
}
#end

// ---------------------------------------------------------------- light and sky
#declare SunDir = vnormalize(<-0.55, 0.74, 0.56>);
#declare SX = SunDir.x;
#declare SY = SunDir.y;
#declare SZ = SunDir.z;

light_source { SunDir * 100000 color rgb <1.00, 0.93, 0.82> * 1.45 parallel point_at <0, 0, 0> }
// Soft fill from the sky so that shaded walls keep some colour.
light_source { <3000, 9000, -2000> color rgb <0.55, 0.65, 0.85> * 0.28 shadowless }
light_source { <-2000, 1000, -9000> color rgb <0.70, 0.68, 0.62> * 0.12 shadowless }

sky_sphere {
    pigment {
        gradient y
        color_map {
            [0.00 color rgb <0.78, 0.83, 0.88>]
            [0.08 color rgb <0.55, 0.69, 0.86>]
            [0.35 color rgb <0.24, 0.45, 0.78>]
            [1.00 color rgb <0.10, 0.27, 0.62>]
        }
    }
    // A glow around the sun.
    pigment {
        function { pow(max(0, x * SX + y * SY + z * SZ), 60) }
        color_map {
            [0.0 color rgbt <1, 0.95, 0.8, 1>]
            [1.0 color rgbt <1, 0.97, 0.85, 0.1>]
        }
    }
    // A few fair-weather clouds.
    pigment {
        bozo
        turbulence 0.55
        octaves 6
        lambda 2.4
        color_map {
            [0.00 color rgbt <1, 1, 1, 1>]
            [0.58 color rgbt <1, 1, 1, 1>]
            [0.70 color rgbt <0.98, 0.98, 0.99, 0.45>]
            [0.82 color rgbt <1, 1, 1, 0.05>]
            [1.00 color rgbt <0.86, 0.88, 0.92, 0.0>]
        }
        scale <0.32, 0.12, 0.32>
        translate <0.3, 0, 0.7>
    }
}

// The sun's disc.
sphere {
    SunDir * 90000, 900
    pigment { color rgb <1, 0.98, 0.9> }
    finish { emission 1.6 ambient 0 diffuse 0 }
    no_shadow
}

// ---------------------------------------------------------------- paving
#declare StoneCells = pigment {
    cells
    color_map {
        [0.00 color rgb <0.42, 0.37, 0.32>]
        [0.30 color rgb <0.54, 0.46, 0.38>]
        [0.60 color rgb <0.47, 0.44, 0.41>]
        [0.85 color rgb <0.60, 0.52, 0.42>]
        [1.00 color rgb <0.38, 0.34, 0.31>]
    }
}
#declare Stone = pigment {
    average
    pigment_map {
        [3 StoneCells scale <0.30, 1, 0.30>]
        [1 granite color_map { [0 color rgb 0.35] [1 color rgb 0.62] } scale 0.4]
    }
}
#declare Mortar = pigment { color rgb <0.36, 0.34, 0.31> }

#declare Cobbles = texture {
    pigment {
        brick pigment { Mortar }, pigment { Stone }
        brick_size <0.30, 0.15, 0.15>
        mortar 0.012
        translate <0, 0.075, 0>
    }
    normal { granite 0.18 scale 0.08 }
    finish { ambient 0.2 diffuse 0.72 specular 0.08 roughness 0.05 }
}

// The main field, laid diagonally.
plane {
    y, 0
    texture { Cobbles rotate y * 45 }
}

// Bands of pale flagstones that divide the courtyard into quarters.
#declare Flag = texture {
    pigment {
        brick pigment { color rgb <0.38, 0.36, 0.33> }, pigment { granite color_map { [0 color rgb <0.66, 0.62, 0.55>] [1 color rgb <0.78, 0.74, 0.66>] } scale 0.5 }
        brick_size <0.8, 0.4, 0.4>
        mortar 0.012
        translate <0, 0.2, 0>
    }
    normal { granite 0.08 scale 0.2 }
    finish { ambient 0.2 diffuse 0.7 specular 0.12 roughness 0.04 }
}
box { <-20, 0, -0.8>, <20, 0.004, 0.8> texture { Flag translate <0.31, 0, 0.11> } }
box { <-0.8, 0, -20>, <0.8, 0.004, 20> texture { Flag rotate y * 90 translate <0.13, 0, 0.29> } }
// A ring of dark basalt around the centre, and a paler one outside it.
difference {
    cylinder { <0, 0, 0>, <0, 0.006, 0>, 3.4 }
    cylinder { <0, -1, 0>, <0, 1, 0>, 3.0 }
    pigment { color rgb <0.22, 0.22, 0.24> }
    normal { granite 0.12 scale 0.1 }
    finish { ambient 0.22 diffuse 0.7 specular 0.2 roughness 0.03 }
}
difference {
    cylinder { <0, 0, 0>, <0, 0.007, 0>, 3.0 }
    cylinder { <0, -1, 0>, <0, 1, 0>, 1.1 }
    texture {
        pigment {
            brick pigment { Mortar }, pigment {
                cells
                color_map {
                    [0.0 color rgb <0.52, 0.30, 0.24>]
                    [0.5 color rgb <0.62, 0.38, 0.30>]
                    [1.0 color rgb <0.46, 0.27, 0.22>]
                }
                scale <0.2, 1, 0.1>
            }
            brick_size <0.2, 0.1, 0.1>
            mortar 0.01
            translate <0, 0.05, 0>
        }
        normal { granite 0.15 scale 0.06 }
        finish { ambient 0.2 diffuse 0.72 specular 0.1 roughness 0.04 }
    }
}

// ---------------------------------------------------------------- the label at the nadir
#declare LabelR = 0.62;
union {
    cylinder { <0, 0, 0>, <0, 0.012, 0>, LabelR pigment { color rgb <0.80, 0.62, 0.24> } }
    cylinder { <0, 0, 0>, <0, 0.014, 0>, LabelR - 0.035 pigment { color rgb <0.06, 0.14, 0.32> } }
    difference {
        cylinder { <0, 0, 0>, <0, 0.016, 0>, 0.30 }
        cylinder { <0, -1, 0>, <0, 1, 0>, 0.285 }
        pigment { color rgb <0.80, 0.62, 0.24> }
    }
    // A compass star in the middle.
    #for (K, 0, 7)
        prism {
            linear_sweep linear_spline 0.014, 0.018, 5,
            <0, 0>, <0.04, 0.06>, <0, (mod(K, 2) = 0 ? 0.26 : 0.17)>, <-0.04, 0.06>, <0, 0>
            rotate y * 45 * K
            pigment { color rgb (mod(K, 2) = 0 ? <0.92, 0.76, 0.32> : <0.85, 0.85, 0.88>) }
        }
    #end
    // A plain boss over the point straight down, so that the picture's bottom row is one colour.
    cylinder { <0, 0, 0>, <0, 0.019, 0>, 0.075 pigment { color rgb <0.80, 0.62, 0.24> } }
    // Lettering around the ring, to be read by someone looking down.
    #declare Words = "ORVANTA - 360 PANORAMA - ";
    #declare N = strlen(Words);
    #for (I, 1, N)
        #declare Ch = substr(Words, I, 1);
        #if (strcmp(Ch, " ") != 0)
            text {
                ttf FontBold Ch 0.004, 0
                scale 0.15
                translate <-0.045, 0, 0>
                rotate x * 90
                translate <0, 0.020, 0.37>
                rotate y * (360 * (I - 1) / N)
                pigment { color rgb <0.95, 0.84, 0.52> }
            }
        #end
    #end
    finish { ambient 0.3 diffuse 0.7 specular 0.25 roughness 0.02 }
}

// ---------------------------------------------------------------- buildings
#declare Glass = texture {
    pigment { color rgb <0.10, 0.13, 0.17> }
    finish { ambient 0.15 diffuse 0.3 specular 0.7 roughness 0.005 reflection { 0.18 } }
}
#declare Frame = texture {
    pigment { color rgb <0.93, 0.92, 0.88> }
    finish { ambient 0.25 diffuse 0.7 }
}
#declare Terracotta = texture {
    pigment {
        gradient x
        color_map {
            [0.0 color rgb <0.55, 0.24, 0.14>]
            [0.85 color rgb <0.66, 0.31, 0.18>]
            [1.0 color rgb <0.38, 0.17, 0.10>]
        }
        scale 0.25
    }
    normal { gradient x 0.5 scale 0.25 }
    finish { ambient 0.22 diffuse 0.75 }
}
#declare SlateRoof = texture {
    pigment { color rgb <0.30, 0.33, 0.38> }
    normal { gradient y 0.3 scale 0.3 }
    finish { ambient 0.22 diffuse 0.7 specular 0.15 }
}

#declare Facades = array[8] {
    <0.86, 0.72, 0.50>, <0.92, 0.86, 0.74>, <0.78, 0.46, 0.33>, <0.70, 0.76, 0.78>,
    <0.90, 0.80, 0.56>, <0.82, 0.60, 0.46>, <0.94, 0.91, 0.84>, <0.72, 0.68, 0.58>
}
#declare Shutters = array[4] {
    <0.24, 0.42, 0.30>, <0.42, 0.28, 0.18>, <0.30, 0.42, 0.55>, <0.55, 0.55, 0.52>
}

// One building with its front at z = 0 facing -z, spanning x from -W/2 to W/2.
#macro Building(W, H, D, Kind)
    #local Col = Facades[floor(rand(Seed) * 8)];
    #local Sh = Shutters[floor(rand(Seed) * 4)];
    #local HasShutters = (rand(Seed) < 0.55);
    #local Floors = floor((H - 0.6) / 3.2);
    #local Bays = max(1, floor(W / 2.4));
    #local BayW = W / Bays;
    #local WinW = min(1.1, BayW * 0.45);
    #local Wall = texture {
        pigment {
            granite
            color_map { [0 color rgb Col * 0.93] [1 color rgb Col * 1.04] }
            scale 2
        }
        normal { granite 0.06 scale 0.3 }
        finish { ambient 0.26 diffuse 0.72 }
    }
    union {
        box { <-W / 2, 0, 0>, <W / 2, H, D> texture { Wall } }
        // Plinth and cornice.
        box { <-W / 2 - 0.02, 0, -0.06>, <W / 2 + 0.02, 0.7, 0.1> texture { Frame } pigment { color rgb Col * 0.7 } }
        box { <-W / 2 - 0.05, H - 0.35, -0.3>, <W / 2 + 0.05, H, 0.1> texture { Frame } }
        box { <-W / 2, 3.6, -0.12>, <W / 2, 3.75, 0.1> texture { Frame } }
        #for (F, 0, Floors - 1)
            #local Y0 = 0.9 + F * 3.2;
            #for (B, 0, Bays - 1)
                #local X = -W / 2 + BayW * (B + 0.5);
                #if (F = 0)
                    #if (Kind = 1 | mod(B, 3) = 1)
                        // Shop front or door on the ground floor.
                        box { <X - BayW * 0.38, 0.02, -0.04>, <X + BayW * 0.38, 2.9, 0.02> texture { Glass } }
                        box { <X - BayW * 0.42, 2.9, -0.08>, <X + BayW * 0.42, 3.2, 0.02>
                              pigment { color rgb Sh } finish { ambient 0.25 diffuse 0.7 } }
                        // A striped awning over the shop window.
                        box { <X - BayW * 0.44, -0.02, -1.3>, <X + BayW * 0.44, 0.02, 0>
                              pigment { gradient x color_map { [0.5 color rgb Sh * 1.4] [0.5 color rgb <0.95, 0.93, 0.86>] } scale 0.5 }
                              finish { ambient 0.3 diffuse 0.7 }
                              rotate x * -18 translate <0, 3.25, -0.02> }
                        box { <X - BayW * 0.44, -0.28, -1.26>, <X + BayW * 0.44, 0, -1.22>
                              pigment { gradient x color_map { [0.5 color rgb Sh * 1.4] [0.5 color rgb <0.95, 0.93, 0.86>] } scale 0.5 }
                              finish { ambient 0.3 diffuse 0.7 }
                              rotate x * -18 translate <0, 3.25, -0.02> }
                    #else
                        box { <X - WinW / 2, Y0 + 0.3, -0.04>, <X + WinW / 2, Y0 + 1.9, 0.02> texture { Glass } }
                        box { <X - WinW / 2 - 0.08, Y0 + 0.22, -0.1>, <X + WinW / 2 + 0.08, Y0 + 0.3, 0.02> texture { Frame } }
                    #end
                #else
                    box { <X - WinW / 2, Y0, -0.04>, <X + WinW / 2, Y0 + 1.75, 0.02> texture { Glass } }
                    // Frame, sill and lintel.
                    box { <X - WinW / 2 - 0.1, Y0 - 0.1, -0.02>, <X + WinW / 2 + 0.1, Y0 + 1.85, 0.01> texture { Frame } }
                    box { <X - WinW / 2 - 0.16, Y0 - 0.16, -0.14>, <X + WinW / 2 + 0.16, Y0 - 0.08, 0.01> texture { Frame } }
                    box { <X - WinW / 2 - 0.14, Y0 + 1.85, -0.08>, <X + WinW / 2 + 0.14, Y0 + 2.0, 0.01> texture { Frame } }
                    box { <X - 0.025, Y0, -0.05>, <X + 0.025, Y0 + 1.75, 0.0> texture { Frame } }
                    #if (HasShutters)
                        box { <X - WinW / 2 - 0.1 - WinW / 2, Y0 - 0.05, -0.07>, <X - WinW / 2 - 0.1, Y0 + 1.8, -0.02>
                              pigment { color rgb Sh } normal { gradient y 0.4 scale 0.12 } finish { ambient 0.25 diffuse 0.7 } }
                        box { <X + WinW / 2 + 0.1, Y0 - 0.05, -0.07>, <X + WinW / 2 + 0.1 + WinW / 2, Y0 + 1.8, -0.02>
                              pigment { color rgb Sh } normal { gradient y 0.4 scale 0.12 } finish { ambient 0.25 diffuse 0.7 } }
                    #end
                    #if (F = 1 & Kind = 2)
                        // A balcony with railing.
                        box { <X - WinW / 2 - 0.3, Y0 - 0.22, -0.8>, <X + WinW / 2 + 0.3, Y0 - 0.1, 0> texture { Frame } }
                        box { <X - WinW / 2 - 0.3, Y0 + 0.8, -0.8>, <X + WinW / 2 + 0.3, Y0 + 0.85, -0.75> pigment { color rgb 0.1 } }
                        #for (R, 0, 8)
                            cylinder { <X - WinW / 2 - 0.3 + R * (WinW + 0.6) / 8, Y0 - 0.1, -0.77>,
                                       <X - WinW / 2 - 0.3 + R * (WinW + 0.6) / 8, Y0 + 0.8, -0.77>, 0.015 pigment { color rgb 0.1 } }
                        #end
                    #end
                #end
            #end
        #end
        // Roof.
        #local RoofKind = floor(rand(Seed) * 3);
        #if (RoofKind = 0)
            // Flat roof behind a parapet.
            box { <-W / 2, H, 0>, <W / 2, H + 0.9, 0.3> texture { Wall } }
            box { <-W / 2 - 0.04, H + 0.9, -0.04>, <W / 2 + 0.04, H + 1.0, 0.34> texture { Frame } }
        #else
            #local RH = D * (RoofKind = 1 ? 0.32 : 0.45);
            prism {
                linear_sweep linear_spline -W / 2 - 0.3, W / 2 + 0.3, 4,
                <-0.5, 0>, <D + 0.5, 0>, <D / 2, RH>, <-0.5, 0>
                matrix <0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0>
                translate <0, H, 0>
                texture { #if (RoofKind = 1) Terracotta #else SlateRoof #end }
            }
            // Chimneys and dormers.
            #local CX = (rand(Seed) - 0.5) * W * 0.7;
            box { <CX - 0.35, H, D * 0.3>, <CX + 0.35, H + RH + 1.2, D * 0.3 + 0.7> texture { Wall } }
            #if (RoofKind = 2)
                #for (B, 0, Bays - 1, 2)
                    #local X = -W / 2 + BayW * (B + 0.5);
                    box { <X - 0.55, H, D * 0.12>, <X + 0.55, H + 1.8, D * 0.3> texture { Wall } }
                    box { <X - 0.35, H + 0.3, D * 0.12 - 0.03>, <X + 0.35, H + 1.4, D * 0.3> texture { Glass } }
                    box { <X - 0.65, H + 1.8, D * 0.1>, <X + 0.65, H + 2.0, D * 0.32> texture { SlateRoof } }
                #end
            #end
        #end
    }
#end

// A row of buildings along x from X0 to X1, fronts at z = 0 facing -z.
#macro Row(X0, X1, Kind)
    union {
    #local X = X0;
    #while (X < X1 - 0.1)
        #local W = min(X1 - X, 7 + rand(Seed) * 6);
        #if (X1 - X - W < 4)
            #local W = X1 - X;
        #end
        #local H = 10 + floor(rand(Seed) * 3) * 3.2 + rand(Seed) * 0.8;
        object { Building(W, H, 12, (rand(Seed) < 0.4 ? 2 : (Kind = 1 ? 1 : 0))) translate <X + W / 2, 0, rand(Seed) * 0.6> }
        #local X = X + W;
    #end
    }
#end

// Four sides of the courtyard.
object { Row(-22, 22, 1) translate <0, 0, 20> }
object { Row(-22, 22, 0) translate <0, 0, 20> rotate y * 90 }
object { Row(-22, 22, 1) translate <0, 0, 20> rotate y * 180 }

// The fourth side: an arcade along the ground floor of a long palace.
#declare ArcadeStone = texture {
    pigment { granite color_map { [0 color rgb <0.86, 0.80, 0.70>] [1 color rgb <0.93, 0.89, 0.80>] } scale 1.5 }
    normal { granite 0.05 scale 0.2 }
    finish { ambient 0.26 diffuse 0.72 }
}
union {
    difference {
        box { <-22, 0, 0>, <22, 5.2, 4> }
        #for (K, 0, 10)
            #local X = -20 + K * 4;
            box { <X - 1.4, -0.1, -0.1>, <X + 1.4, 3.4, 3.2> }
            cylinder { <X, 3.4, -0.1>, <X, 3.4, 3.2>, 1.4 }
        #end
        box { <-21.5, -0.1, 0.6>, <21.5, 4.8, 3.2> }
        texture { ArcadeStone }
    }
    #for (K, 0, 11)
        cylinder { <-22 + K * 4, 0, 0.3>, <-22 + K * 4, 0.25, 0.3>, 0.35 texture { ArcadeStone } }
    #end
    box { <-22, 5.2, -0.2>, <22, 5.45, 4> texture { Frame } }
    box { <-22, 0, 3.2>, <22, 5.2, 4.1> texture { ArcadeStone } pigment { color rgb <0.55, 0.50, 0.42> } }
    // Upper floors of the palace.
    box { <-22, 5.2, 0.6>, <22, 15.5, 14> texture { ArcadeStone } }
    #for (K, 0, 10)
        #local X = -20 + K * 4;
        #for (F, 0, 2)
            #local Y0 = 6.3 + F * 3.1;
            box { <X - 0.6, Y0, 0.56>, <X + 0.6, Y0 + 1.9, 0.62> texture { Glass } }
            box { <X - 0.75, Y0 - 0.15, 0.45>, <X + 0.75, Y0, 0.62> texture { Frame } }
            #if (F = 0)
                // Triangular pediments over the first-floor windows.
                prism {
                    linear_sweep linear_spline 0.45, 0.62, 4,
                    <X - 0.85, 0>, <X + 0.85, 0>, <X, 0.5>, <X - 0.85, 0>
                    rotate x * -90
                    translate <0, Y0 + 2.05, 0.62 + 0.45>
                    texture { Frame }
                }
            #end
        #end
    #end
    box { <-22.1, 15.5, 0.2>, <22.1, 16.1, 14> texture { Frame } }
    box { <-22, 16.1, 0.6>, <22, 16.9, 1.0> texture { ArcadeStone } }
    // A clock in the middle of the parapet.
    box { <-1.6, 16.1, 0.4>, <1.6, 19.0, 1.0> texture { ArcadeStone } }
    prism {
        linear_sweep linear_spline 0.3, 1.0, 4, <-1.9, 0>, <1.9, 0>, <0, 1.1>, <-1.9, 0>
        rotate x * -90 translate <0, 19.0, 1.3> texture { Frame }
    }
    cylinder { <0, 17.55, 0.35>, <0, 17.55, 0.42>, 1.0 pigment { color rgb <0.95, 0.94, 0.88> } finish { ambient 0.3 } }
    cylinder { <0, 17.55, 0.30>, <0, 17.55, 0.36>, 0.06 pigment { color rgb 0.05 } }
    box { <-0.02, 17.55, 0.30>, <0.02, 18.3, 0.33> pigment { color rgb 0.05 } }
    box { <-0.02, 17.53, 0.30>, <0.5, 17.57, 0.33> rotate z * -30 translate <0, 0, 0> pigment { color rgb 0.05 } }
    translate <0, 0, 20>
    rotate y * 270
}

// ---------------------------------------------------------------- landmarks beyond the roofs
// A bell tower with a spire.
union {
    box { <-3, 0, -3>, <3, 34, 3> texture { ArcadeStone } pigment { color rgb <0.80, 0.66, 0.50> } }
    box { <-3.3, 34, -3.3>, <3.3, 34.6, 3.3> texture { Frame } }
    difference {
        box { <-3, 34.6, -3>, <3, 40, 3> }
        box { <-1.2, 35.2, -4>, <1.2, 38.8, 4> }
        box { <-4, 35.2, -1.2>, <4, 38.8, 1.2> }
        texture { ArcadeStone }
    }
    cone { <0, 40, 0>, 3.6, <0, 54, 0>, 0 pigment { color rgb <0.25, 0.42, 0.36> } finish { ambient 0.22 diffuse 0.7 specular 0.3 } }
    sphere { <0, 54.2, 0>, 0.35 pigment { color rgb <0.9, 0.75, 0.3> } finish { ambient 0.3 specular 0.6 } }
    translate <34, 0, 38>
}
// A dome on a drum.
union {
    cylinder { <0, 0, 0>, <0, 24, 0>, 9 texture { ArcadeStone } }
    cylinder { <0, 24, 0>, <0, 25, 0>, 9.5 texture { Frame } }
    #for (K, 0, 23)
        box { <-0.5, 16, -9.05>, <0.5, 21.5, -8.9> texture { Glass } rotate y * K * 15 }
    #end
    sphere { <0, 25, 0>, 8.6 scale <1, 1.15, 1> pigment { color rgb <0.38, 0.50, 0.62> }
             finish { ambient 0.22 diffuse 0.7 specular 0.4 roughness 0.02 } }
    cylinder { <0, 34.5, 0>, <0, 37, 0>, 1.2 texture { Frame } }
    cone { <0, 37, 0>, 1.4, <0, 39.5, 0>, 0 texture { Frame } }
    translate <-46, 0, 30>
}
// Tall houses further away on the other sides.
#for (K, 0, 11)
    #local A = K * 30 + 10 + rand(Seed) * 12;
    #if (A < 25 | A > 60)
        #local R = 48 + rand(Seed) * 14;
        object {
            Building(12 + rand(Seed) * 8, 22 + rand(Seed) * 10, 10, 0)
            translate <0, 0, R>
            rotate y * A
        }
    #end
#end

// ---------------------------------------------------------------- furniture of the courtyard
#declare Leaves = texture {
    pigment { granite color_map { [0 color rgb <0.13, 0.30, 0.10>] [0.6 color rgb <0.22, 0.42, 0.14>] [1 color rgb <0.36, 0.52, 0.18>] } scale 0.6 }
    normal { bumps 0.9 scale 0.15 }
    finish { ambient 0.2 diffuse 0.75 }
}
#macro Tree(S)
    union {
        cylinder { <0, 0, 0>, <0, 3.2 * S, 0>, 0.18 * S pigment { color rgb <0.33, 0.24, 0.16> } normal { wrinkles 0.6 scale 0.1 } }
        blob {
            threshold 0.5
            #for (K, 0, 13)
                sphere { <(rand(Seed) - 0.5) * 3.2, 4.2 + rand(Seed) * 2.6, (rand(Seed) - 0.5) * 3.2> * S, 1.9 * S, 1 }
            #end
            texture { Leaves }
        }
        // A round stone planter.
        difference {
            cylinder { <0, 0, 0>, <0, 0.55, 0>, 1.3 }
            cylinder { <0, 0.4, 0>, <0, 1, 0>, 1.15 }
            texture { ArcadeStone }
        }
        cylinder { <0, 0, 0>, <0, 0.45, 0>, 1.16 pigment { color rgb <0.24, 0.18, 0.12> } normal { granite 0.8 scale 0.05 } }
    }
#end
object { Tree(1.0) translate <11, 0, 11> }
object { Tree(1.1) translate <-11, 0, 11> }
object { Tree(0.95) translate <11, 0, -11> }
object { Tree(1.05) translate <-11, 0, -11> }

#macro Lamp()
    union {
        cylinder { <0, 0, 0>, <0, 0.5, 0>, 0.16 }
        cylinder { <0, 0, 0>, <0, 3.8, 0>, 0.06 }
        cone { <0, 3.8, 0>, 0.12, <0, 4.3, 0>, 0.28 }
        sphere { <0, 4.55, 0>, 0.25 pigment { color rgbf <0.95, 0.92, 0.8, 0.3> } finish { ambient 0.5 specular 0.8 } }
        cone { <0, 4.75, 0>, 0.3, <0, 4.95, 0>, 0.05 }
        pigment { color rgb <0.08, 0.10, 0.09> }
        finish { ambient 0.2 diffuse 0.6 specular 0.4 roughness 0.02 }
    }
#end
#for (K, 0, 7)
    object { Lamp() translate <0, 0, 7> rotate y * (22.5 + K * 45) }
#end

#macro Bench()
    union {
        box { <-1.0, 0.42, -0.25>, <1.0, 0.47, 0.25> }
        box { <-1.0, 0.5, 0.22>, <1.0, 0.9, 0.26> }
        box { <-0.9, 0, -0.2>, <-0.8, 0.45, 0.2> pigment { color rgb 0.12 } }
        box { <0.8, 0, -0.2>, <0.9, 0.45, 0.2> pigment { color rgb 0.12 } }
        pigment { wood color_map { [0 color rgb <0.55, 0.36, 0.20>] [1 color rgb <0.45, 0.28, 0.15>] } scale 0.05 rotate y * 90 }
        finish { ambient 0.22 diffuse 0.7 }
    }
#end
object { Bench() translate <0, 0, 13.5> }
object { Bench() rotate y * 180 translate <0, 0, -13.5> }
object { Bench() rotate y * 90 translate <13.5, 0, 0> }
object { Bench() rotate y * 270 translate <-13.5, 0, 0> }

// A small fountain off to one side.
union {
    difference {
        cylinder { <0, 0, 0>, <0, 0.6, 0>, 2.2 }
        cylinder { <0, 0.25, 0>, <0, 1, 0>, 1.95 }
        texture { ArcadeStone }
    }
    cylinder { <0, 0, 0>, <0, 0.48, 0>, 1.96
               pigment { color rgbf <0.25, 0.42, 0.45, 0.2> }
               finish { ambient 0.1 diffuse 0.3 reflection { 0.35 } specular 0.8 roughness 0.003 }
               normal { ripples 0.25 scale 0.3 } }
    cylinder { <0, 0, 0>, <0, 1.6, 0>, 0.22 texture { ArcadeStone } }
    cylinder { <0, 1.6, 0>, <0, 1.75, 0>, 0.7 texture { ArcadeStone } }
    sphere { <0, 1.95, 0>, 0.22 texture { ArcadeStone } }
    translate <-9, 0, 15.5>
    rotate y * 0
}
