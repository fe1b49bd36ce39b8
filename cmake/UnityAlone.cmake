# Sources whose file-local names (helpers in unnamed namespaces, aliases,
# constants) clash with a neighbour's in a unity unit: they compile alone.
set(DOSK_UNITY_ALONE
  ai/core/Orvan_Chunk_Navigation.cpp
  ai/core/Orvan_Chunk_Navigation.cpp:252:1: fatal error: error writing to /tmp/cceW81Fu.s: No space left on device
  ai/core/Rulk_Project_Knowledge_System.cpp:162:1: fatal error: error writing to /tmp/cchsgY5a.s: No space left on device
  ai/core/Rulk_Sense.cpp:300:114: fatal error: error writing to /tmp/ccyyb9Yk.s: No space left on device
  ai/core/Rulk_System.cpp:133:1: fatal error: error writing to /tmp/ccz5Vsc9.s: No space left on device
  ai/game/Rulk_Project_Behaviour_StubbornApe.cpp
  ai/game/Rulk_Project_Behaviour_StubbornApe.cpp:220:1: fatal error: error writing to /tmp/cc5Xlc92.s: No space left on device
  ai/game/Rulk_Project_Game_Behaviours.cpp:71:1: fatal error: error writing to /tmp/ccWtmfOD.s: No space left on device
  engine/animation/Orvan_Chunk_Hierarchy.cpp
  engine/animation/Orvan_Hierarchy_Anim.cpp
  engine/animation/Orvan_Hierarchy_Skin.cpp
  engine/animation/Orvan_Hierarchy_Tween.cpp
  engine/cutscene/Orvan_Cutscene_Attachment.cpp
  engine/cutscene/Orvan_Cutscene_Event_Attachment.cpp
  engine/entity/Orvan_ClientEntity_PhysicalObject.cpp
  engine/entity/Orvan_ServerEntity_PhysicalObject.cpp
  engine/files/Orvan_Module_System.cpp
  engine/gui/Orvan_GUIMenu_System.cpp
  engine/gui/Orvan_GUIMenu_Widget_Slider.cpp
  engine/gui/Orvan_GUIMenu_Widget_TextListBox.cpp
  engine/particles/Orvan_PFX_Templates.cpp
  engine/physics/Orvan_CollisionMesh.cpp
  engine/physics/Orvan_Collision_Object.cpp
  engine/physics/Orvan_LBAABB_Tree.cpp
  engine/physics/Orvan_Physics_ActorMovement.cpp
  engine/physics/Orvan_Physics_BodyContacts.cpp
  engine/physics/Orvan_Physics_RigidBodyInstance.cpp
  engine/platform/Orvan_Corona_Platform.cpp
  engine/platform/Orvan_GX_HierarchyRenderer.cpp
  engine/platform/Orvan_GX_SmoothSkinRenderer.cpp
  engine/platform/Orvan_Platform_CommandLine.cpp:438:1: fatal error: error writing to /tmp/cchNXQx8.s: No space left on device
  engine/sound/Orvan_Sound_Event_Instance.cpp
  engine/sound/Orvan_Sound_Mixer_System.cpp
  engine/sound/Orvan_Sound_System_3d.cpp
  engine/sound/Orvan_Sound_System_Streaming.cpp
  game/actors/Dosk_ClientEntity_Player_Dynamics.cpp
  game/actors/Dosk_ClientEntity_Player_Input.cpp
  game/actors/Dosk_ClientEntity_Player_Input.cpp:498:1: fatal error: error writing to /tmp/ccDozzn4.s: No space left on device
  game/actors/Dosk_DeathVolume_Moves.cpp
  game/actors/Dosk_Flinch_Moves.cpp
  game/actors/Dosk_Flinch_Moves.cpp:522:1: fatal error: error writing to /tmp/ccA8CFgw.s: No space left on device
  game/actors/Dosk_Player_Ledge_Moves.cpp
  game/actors/Dosk_Player_Ledge_Moves.cpp:471:1: fatal error: error writing to /tmp/ccxLChtM.s: No space left on device
  game/actors/Dosk_Player_Message.cpp:58:1: fatal error: error writing to /tmp/ccOCsLdh.s: No space left on device
  game/actors/Dosk_ServerEntity_Actor_Combat.cpp
  game/actors/Dosk_ServerEntity_Actor_Combat.cpp:434:1: fatal error: error writing to /tmp/ccLOLixD.s: No space left on device
  game/actors/Dosk_ServerEntity_Player_Control.cpp:342:1: fatal error: error writing to /tmp/ccfVjcCj.s: No space left on device
  game/actors/Dosk_Use_Moves.cpp
  game/actors/Dosk_Use_Moves.cpp:304:1: fatal error: error writing to /tmp/ccBY4jFa.s: No space left on device
  game/characters/Dosk_ClientEntity_Dorb_Ball.cpp
  game/characters/Dosk_ClientEntity_Dorb_Ball.cpp:732:1: fatal error: error writing to /tmp/ccJjX9cj.s: No space left on device
  game/characters/Dosk_ClientEntity_Dorb_Shapes.cpp
  game/characters/Dosk_ClientEntity_Dorb_Shapes.cpp:309:1: fatal error: error writing to /tmp/ccNh1fdt.s: No space left on device
  game/characters/Dosk_ClientEntity_Pimm.cpp
  game/characters/Dosk_ClientEntity_Trune.cpp
  game/characters/Dosk_ClientEntity_Yela.cpp
  game/characters/Dosk_Dorb_Dorbball.cpp:467:1: fatal error: error writing to /tmp/ccwjWHmg.s: No space left on device
  game/characters/Dosk_Pimm_Moves.cpp
  game/characters/Dosk_ServerEntity_Wibb.cpp:25:1: fatal error: error writing to /tmp/ccwcrwGw.s: No space left on device
  game/characters/Dosk_Yela_Message.cpp:41:1: fatal error: error writing to /tmp/ccFgwl3a.s: No space left on device
  game/core/Dosk_CameraMode_Default.cpp
  game/core/Dosk_CameraMode_Default.cpp:852:1: fatal error: error writing to /tmp/ccCzhgPB.s: No space left on device
  game/core/Dosk_CameraMode_FixedAngle.cpp:58:1: fatal error: error writing to /tmp/ccHMZD97.s: No space left on device
  game/core/Dosk_Client.cpp:77:1: fatal error: error writing to /tmp/ccnloUM8.s: No space left on device
  game/core/Dosk_GameCamera.cpp:268:1: fatal error: error writing to /tmp/ccMp2Ufx.s: No space left on device
  game/core/Dosk_Server.cpp
  game/core/Dosk_Server.cpp:204:1: fatal error: error closing /tmp/ccgiYW9F.s: No space left on device
  game/frontend/Dosk_Menus.cpp
  game/frontend/Dosk_Menus.cpp:536:1: fatal error: error writing to /tmp/cc0VE6Y8.s: No space left on device
  game/frontend/Dosk_Menus_Episodes.cpp
  game/frontend/Dosk_Menus_Gallery.cpp
  game/frontend/Dosk_Menus_Gallery.cpp:941:1: fatal error: error writing to /tmp/ccr5WbXS.s: No space left on device
  game/frontend/Dosk_Menus_Options.cpp
  game/frontend/Dosk_Menus_Pause.cpp
  game/frontend/Dosk_Menus_Pause.cpp:589:1: fatal error: error writing to /tmp/ccZ55Ibq.s: No space left on device
  game/frontend/Dosk_Menus_Profile.cpp
  game/frontend/Dosk_Menus_Stats.cpp
  game/frontend/Dosk_Menus_Stats.cpp:333:1: fatal error: error writing to /tmp/ccw8SEe6.s: No space left on device
  game/frontend/Dosk_Menus_Wii.cpp
  game/frontend/Dosk_Menus_Wii.cpp:306:1: fatal error: error writing to /tmp/ccPDj1Rn.s: No space left on device
  game/frontend/Dosk_Player_HUD.cpp
  game/frontend/Dosk_Player_HUD.cpp:819:1: fatal error: error writing to /tmp/ccLeLzRp.s: No space left on device
  game/frontend/Dosk_Player_HUD_Interrupts.cpp
  game/frontend/Dosk_Player_HUD_Interrupts.cpp:329:1: fatal error: error writing to /tmp/ccRRoNNg.s: No space left on device
  game/frontend/Dosk_Player_HUD_Target.cpp
  game/frontend/Dosk_SpecialCharSystem.cpp:150:1: fatal error: error writing to /tmp/cca0rqUm.s: No space left on device
  game/frontend/Dosk_Wii_LoadAndSave.cpp:640:1: fatal error: error writing to /tmp/ccs1kQAt.s: No space left on device
  game/objects/Dosk_ClientEntity_PhysicalObject.cpp
  game/objects/Dosk_ClientEntity_PhysicalObject.cpp:171:1: fatal error: error writing to /tmp/cchLW2uk.s: No space left on device
  game/objects/Dosk_ClientEntity_PhysicsObject.cpp:84:1: fatal error: error writing to /tmp/cczw9EER.s: No space left on device
  game/objects/Dosk_ServerEntity_AdvancedLight.cpp:57:115: fatal error: error writing to /tmp/ccVNrS1g.s: No space left on device
  game/objects/Dosk_ServerEntity_InteractionTrigger.cpp:65:1: fatal error: error writing to /tmp/cco4RvOq.s: No space left on device
  game/objects/Dosk_ServerEntity_PickupObject.cpp
  game/objects/Dosk_ServerEntity_PickupObject.cpp:501:1: fatal error: error writing to /tmp/ccM7gZ27.s: No space left on device
  game/objects/Dosk_ServerEntity_Projectile.cpp
  game/objects/Dosk_ServerEntity_Projectile.cpp:574:1: fatal error: error writing to /tmp/ccdSKXBy.s: No space left on device
  game/objects/Dosk_ServerEntity_Shover.cpp:170:1: fatal error: error writing to /tmp/ccz7FKh6.s: No space left on device
  game/objects/Dosk_ServerNode_OrientedNode.cpp:52:1: fatal error: error writing to /tmp/ccnpwceF.s: No space left on device
)
